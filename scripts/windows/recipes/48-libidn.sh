# GNU libidn: the password rule's SASLprep (stringprep). The library and its
# headers only (lib/, with the gnulib part it builds on); no command-line
# tool, no documentation, no translations, no TLD tables.
#
# Only the source package's upstream tarball is fetched (--tar-only, checked
# against the archive's index like any source): the Debian part of 1.41-1
# is packaging, its changelog names no change to the code, and the mirror
# these builds use lacks it, so a whole `apt-get source` fails.
version=1.41-1
build() {
  apt-get source -qq --tar-only "libidn=$version"
  tar xzf libidn_1.41.orig.tar.gz
  cd libidn-1.41
  ./configure --host=$HOST --prefix="$PREFIX" --enable-static --disable-shared \
              --disable-nls --disable-doc --disable-tld --disable-valgrind-tests \
              --disable-rpath --without-libiconv-prefix --without-libintl-prefix
  # lib/gl first: lib's idn-int.h is made from its stdint.h.
  make -C lib/gl -j "$JOBS"
  make -C lib -j "$JOBS"
  make -C lib install
}
