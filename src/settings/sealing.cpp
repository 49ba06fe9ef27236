#include "settings/sealing.h"

#include <stdexcept>

#include "settings/key_file.h"
#include "settings/utf8.h"
#include "shell/os/dirs.h"

namespace {

const std::string& text_of(const nlohmann::ordered_json& value) {
  if (!value.is_string()) throw std::invalid_argument("la password non \u00e8 un testo");
  return value.get_ref<const std::string&>();
}

// A codec bound to the key of dirs().key_file.
Fernet get_fernet() { return Fernet(read_or_create_key_file(dirs().key_file)); }

}  // namespace

std::string seal_password(const nlohmann::ordered_json& value) {
  const Fernet fernet = get_fernet();
  const std::string& password = text_of(value);
  if (!is_utf8(password)) throw std::invalid_argument("la password non \u00e8 un testo UTF-8");
  return fernet.encrypt(password);
}

std::string unseal_password(const nlohmann::ordered_json& value) {
  const Fernet fernet = get_fernet();
  std::string password = fernet.decrypt(text_of(value));
  if (!is_utf8(password)) throw InvalidToken();
  return password;
}
