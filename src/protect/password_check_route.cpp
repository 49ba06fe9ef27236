#include "protect/password_check_route.h"

#include "protect/password_rule.h"

Reply check_password(Request& request) {
  const nlohmann::ordered_json& body = request.json;
  if (!body.is_object()) throw HttpError{400};
  const auto member = body.find("password");
  if (member == body.end() || !member->is_string()) throw HttpError{400};
  const std::string& password = member->get_ref<const std::string&>();
  if (password.empty()) return status_reply("error", "La password è obbligatoria.");
  if (const auto refusal = password_refusal(password)) return status_reply("error", *refusal);
  return status_reply("success", "");
}
