# curl: the SMTP client, over OpenSSL's TLS. Only the protocols the program
# speaks (SMTP, SMTPS) and HTTP, whose header-size check Debian's SMTP code
# calls since a security fix; no curl program, tests or manuals.
source=curl
version=7.88.1-10+deb12u15
build() {
  off=""
  for p in FTP FILE LDAP LDAPS DICT TELNET TFTP POP3 IMAP RTSP MQTT GOPHER SMB \
           ALTSVC HSTS COOKIES; do
    off="$off -DCURL_DISABLE_$p=ON"
  done
  # No CA bundle of its own (CURL_CA_BUNDLE, CURL_CA_PATH): the one found
  # here is a Linux path, which on Windows names a folder under C:\ that any
  # user may create. The program trusts the Windows store and OpenSSL's
  # default paths instead.
  cmake_build $off -DCURL_USE_OPENSSL=ON -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF \
    -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF -DCURL_USE_LIBSSH2=OFF \
    -DCURL_USE_LIBPSL=OFF -DENABLE_MANUAL=OFF -DBUILD_CURL_EXE=OFF \
    -DBUILD_TESTING=OFF -DCURL_STATICLIB=ON -DBUILD_SHARED_LIBS=OFF \
    -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none
  # The generated libcurl.pc leaves out the define that a static libcurl
  # asks of its users.
  sed -i 's/^Cflags: \(.*\)$/Cflags: \1 -DCURL_STATICLIB/' "$PREFIX/lib/pkgconfig/libcurl.pc"
}
