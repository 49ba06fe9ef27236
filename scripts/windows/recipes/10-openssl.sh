# OpenSSL: libcrypto for the password sealing, libssl for curl's TLS.
# Only the libraries, headers and .pc files (install_dev): no programs,
# no tests, no manuals.
source=openssl
version=3.0.17-1~deb12u2
build() {
  ./Configure mingw64 no-shared no-tests no-module \
    --prefix="$PREFIX" --libdir=lib --openssldir="$PREFIX/ssl"
  make -j "$JOBS" build_libs
  make install_dev
}
