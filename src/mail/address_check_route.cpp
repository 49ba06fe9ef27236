#include "mail/address_check_route.h"

#include <stdexcept>
#include <vector>

#include "mail/address_list.h"
#include "mail/mime_message.h"
#include "shell/web/failure_text.h"

std::optional<std::string> single_address_refusal(const std::string& address) {
  std::vector<std::string> addresses;
  try {
    refuse_line_breaks("To", address);
    addresses = whole_address_list("To", address);
  } catch (const std::invalid_argument& refusal) {
    return failure_text(refusal);
  }
  if (addresses.size() == 1) return std::nullopt;
  // A list, or a group that names nobody: each person gets one address.
  return "Il valore \"" + address +
         "\" non è un solo indirizzo: per ogni persona ne va scritto uno, come nome@dominio.";
}

Reply check_address(Request& request) {
  const nlohmann::ordered_json& body = request.json;
  if (!body.is_object()) throw HttpError{400};
  const auto member = body.find("address");
  if (member == body.end() || !member->is_string()) throw HttpError{400};
  if (const auto refusal = single_address_refusal(member->get_ref<const std::string&>()))
    return status_reply("error", *refusal);
  return status_reply("success", "");
}
