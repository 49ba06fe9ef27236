# zlib: Debian ships it for mingw-w64 (libz-mingw-w64-dev); copied into the
# prefix so that every recipe and the program find all libraries in one place.
build() {
  mkdir -p "$PREFIX/include" "$PREFIX/lib/pkgconfig"
  cp /usr/x86_64-w64-mingw32/include/zlib.h /usr/x86_64-w64-mingw32/include/zconf.h "$PREFIX/include/"
  cp /usr/x86_64-w64-mingw32/lib/libz.a "$PREFIX/lib/"
  cat > "$PREFIX/lib/pkgconfig/zlib.pc" <<PC
prefix=$PREFIX
libdir=\${prefix}/lib
includedir=\${prefix}/include
Name: zlib
Description: zlib compression library
Version: 1.2.13
Libs: -L\${libdir} -lz
Cflags: -I\${includedir}
PC
}
