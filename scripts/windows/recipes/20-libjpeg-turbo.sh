# libjpeg-turbo: qpdf's DCT filter. Only the static library is built (the
# project has no switch for its programs), and installed by hand with its
# headers and libjpeg.pc.
source=libjpeg-turbo
version=1:2.1.5-2
build() {
  cmake -S . -B _build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
        -DWITH_SIMD=OFF
  cmake --build _build -j "$JOBS" --target jpeg-static
  mkdir -p "$PREFIX/include" "$PREFIX/lib/pkgconfig"
  cp jpeglib.h jerror.h jmorecfg.h _build/jconfig.h "$PREFIX/include/"
  cp _build/libjpeg.a "$PREFIX/lib/"
  cp _build/pkgscripts/libjpeg.pc "$PREFIX/lib/pkgconfig/"
}
