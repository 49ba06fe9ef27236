// curl's own CA file and folder (Debian's build names the system's store,
// /etc/ssl/certs), and OpenSSL's default locations on top: those follow
// SSL_CERT_FILE and SSL_CERT_DIR, as for every OpenSSL program, which curl
// alone would not read.
#include "mail/trust_store.h"

#include <openssl/ssl.h>

namespace {

CURLcode add_openssl_defaults(CURL*, void* ssl_context, void*) {
  SSL_CTX_set_default_verify_paths(static_cast<SSL_CTX*>(ssl_context));
  return CURLE_OK;
}

}  // namespace

void trust_system_store(CURL* curl) {
  curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, add_openssl_defaults);
}
