# OpenSSL: libcrypto for the password sealing, libssl for curl's TLS.
# Only the libraries, headers and .pc files (install_dev): no programs,
# no tests, no manuals.
source=openssl
version=3.0.17-1~deb12u2
build() {
  ./Configure mingw64 no-shared no-tests no-module --prefix="$PREFIX" --libdir=lib
  # The folders compiled in, where OpenSSL looks for its configuration,
  # its CA certificates and loadable modules, are those of an installed
  # OpenSSL on Windows, which only administrators may write: this prefix's
  # path would name a folder under C:\ that any user may create.
  make -j "$JOBS" build_libs \
    "OPENSSLDIR=C:/Program Files/Common Files/SSL" \
    "ENGINESDIR=C:/Program Files/OpenSSL/lib/engines-3" \
    "MODULESDIR=C:/Program Files/OpenSSL/lib/ossl-modules"
  make install_dev
}
