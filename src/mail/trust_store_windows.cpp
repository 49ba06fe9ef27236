// The Windows certificate store (its trusted root authorities, which curl
// copies into OpenSSL's store at each handshake), plus the file that
// SSL_CERT_FILE names, when it is set; nothing else. The default locations
// of OpenSSL and curl are folders of the machine that built them: here they
// would name folders under C:\ that any user may create, and OpenSSL reads
// its default folder as a URI whose scheme "C" it does not know, an error
// that curl would report in place of the verification's own reason.
#include "mail/trust_store.h"

#include <cstdlib>
#include <string>

#include "shell/os/utf16_windows.h"

void trust_system_store(CURL* curl) {
  curl_easy_setopt(curl, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
  // In UTF-8, which OpenSSL's file opening takes on Windows; curl copies it.
  const wchar_t* file = _wgetenv(L"SSL_CERT_FILE");
  const std::string path = file ? to_utf8(file) : std::string();
  curl_easy_setopt(curl, CURLOPT_CAINFO, path.empty() ? nullptr : path.c_str());
  curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
}
