# libintl from GNU gettext's runtime (gettext-runtime/intl only): glib
# calls it for its messages, and Windows has no gettext of its own.
source=gettext
version=0.21-12
build() {
  cd gettext-runtime
  # Debian's patches touch configure.ac and Makefile.am (Java versions,
  # shared-library link lines), none of which a static libintl uses: keep
  # the generated build files as shipped instead of regenerating them.
  touch aclocal.m4 && touch configure config.h.in && find . -name Makefile.in -exec touch {} +
  ./configure --host=$HOST --prefix="$PREFIX" --enable-static --disable-shared \
              --with-included-gettext --enable-threads=windows \
              --disable-java --disable-csharp --disable-c++ --disable-libasprintf \
              --without-libiconv-prefix --disable-rpath
  make -C intl -j "$JOBS"
  make -C intl install
}
