# PCRE2, 8-bit library only: glib's regular expressions. The static build's
# libpcre2-8.pc carries -DPCRE2_STATIC, so its users link without dllimport.
source=pcre2
version=10.42-1
build() {
  ./configure --host=$HOST --prefix="$PREFIX" --enable-static --disable-shared
  make -j "$JOBS" libpcre2-8.la
  make install-libLTLIBRARIES install-nodist_includeHEADERS install-pkgconfigDATA \
       lib_LTLIBRARIES=libpcre2-8.la pkgconfig_DATA=libpcre2-8.pc
}
