# qpdf: the PDF encryption. Its native crypto, so it needs no crypto
# library; only the static library and its development files (no
# programs, tests, examples or manual).
source=qpdf
version=11.3.0-1+deb12u1
build() {
  # Its secure-random check links -lAdvapi32; mingw-w64's library is
  # libadvapi32.a, and the file system here tells the two apart.
  sed -i 's/ Advapi32)/ advapi32)/' CMakeLists.txt
  cmake -S . -B _build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
        -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON -DBUILD_DOC=OFF \
        -DUSE_IMPLICIT_CRYPTO=OFF -DREQUIRE_CRYPTO_NATIVE=ON \
        -DINSTALL_EXAMPLES=OFF -DINSTALL_MANUAL=OFF
  cmake --build _build -j "$JOBS" --target libqpdf
  # The CMake package files are in no named component.
  for c in dev Unspecified; do cmake --install _build --component $c; done
}
