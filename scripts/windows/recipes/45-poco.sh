# POCO: Foundation, Net (the HTTP server) and Util with the XML and JSON
# libraries it builds on; its bundled PCRE and expat. No other libraries,
# no tests or samples.
source=poco
version=1.11.0-3+deb12u1
build() {
  # Two Windows headers are named with capitals, which a case-sensitive
  # file system does not find.
  sed -i 's/<Winsock2.h>/<winsock2.h>/; s/<Iphlpapi.h>/<iphlpapi.h>/' \
    Foundation/include/Poco/UnWindows.h
  # wincrypt.h defines TIMESTAMP_REQUEST, a name the ICMP header uses.
  sed -i 's/^#include <cstddef>$/&\n#undef TIMESTAMP_REQUEST/' \
    Net/include/Poco/Net/ICMPv4PacketImpl.h
  off=""
  for c in ENCODINGS MONGODB DATA DATA_SQLITE DATA_MYSQL DATA_POSTGRESQL \
           DATA_ODBC REDIS PDF ZIP SEVENZIP CRYPTO NETSSL NETSSL_WIN JWT \
           PAGECOMPILER PAGECOMPILER_FILE2PAGE ACTIVERECORD \
           ACTIVERECORD_COMPILER APACHECONNECTOR PROMETHEUS TESTS; do
    off="$off -DENABLE_$c=OFF"
  done
  cmake_build $off -DENABLE_FOUNDATION=ON -DENABLE_XML=ON -DENABLE_JSON=ON \
    -DENABLE_NET=ON -DENABLE_UTIL=ON -DPOCO_UNBUNDLED=OFF
}
