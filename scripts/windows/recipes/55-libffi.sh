# libffi: glib's GObject closures call through it. The library and its
# headers only (the subfolder "include"; no manual pages).
source=libffi
version=3.4.4-1
build() {
  ./configure --host=$HOST --prefix="$PREFIX" --enable-static --disable-shared \
              --disable-builddir --disable-docs --disable-multi-os-directory
  make -j "$JOBS" SUBDIRS=include
  make install SUBDIRS=include
  # Its libffi.pc names no library folder; the prefix's users need one.
  sed -i 's|^Libs: -lffi|Libs: -L${libdir} -lffi|' "$PREFIX/lib/pkgconfig/libffi.pc"
}
