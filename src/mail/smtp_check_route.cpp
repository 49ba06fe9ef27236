#include "mail/smtp_check_route.h"

#include <exception>
#include <optional>

#include "mail/port_conversion.h"
#include "mail/setting_text.h"
#include "mail/smtp_session.h"
#include "settings/settings_store.h"
#include "shell/web/failure_text.h"

namespace {

using Json = nlohmann::ordered_json;

// The new record, from the body alone: the ten members in their order, a
// default only where a member is absent, the port as a JSON number; then
// the page's members that the body holds.
Json posted_settings(const Json& body) {
  // Refused as /save_settings refuses it.
  if (!body.is_object()) throw HttpError{400};
  // An absent account member is null; any other takes its default.
  Json absent = default_settings();
  for (const char* key : {"smtp_server", "smtp_user", "smtp_pass", "cc_email"})
    absent[key] = nullptr;
  Json record = Json::object();
  for (const auto& [key, fallback] : absent.items()) {
    const auto posted = body.find(key);
    record[key] = posted != body.end() ? *posted : fallback;
  }
  record["smtp_port"] = convert_port(record["smtp_port"]);
  for (const char* key : kPageMembers) {
    const auto posted = body.find(key);
    if (posted != body.end()) record[key] = *posted;
  }
  return record;
}

// The SIZE limit that the server announced, if any.
std::optional<std::uint64_t> try_account(const Json& record) {
  std::unique_ptr<SmtpSession> session = open_smtp_session(
      setting_text(record.at("smtp_server")), record.at("smtp_port").get<std::int64_t>(),
      setting_text(record.at("smtp_user")), setting_text(record.at("smtp_pass")));
  const std::optional<std::uint64_t> size_limit = session->size_limit();
  session->close();
  return size_limit;
}

}  // namespace

Reply with_posted_settings(const Json& body, const std::function<AccountAnswer(const Json&)>& use) {
  const Json record = posted_settings(body);
  try {
    save_settings(record);
  } catch (const SettingsNotWritten& failure) {
    return settings_not_written_reply(failure);
  }
  try {
    const AccountAnswer answer = use(record);
    Json reply = {{"status", "success"}, {"message", answer.message}};
    if (answer.size_limit) reply["size_limit"] = *answer.size_limit;
    return json_reply(reply);
  } catch (...) {
    return status_reply("error", failure_words(std::current_exception()).text);
  }
}

Reply test_smtp(Request& request) {
  return with_posted_settings(request.json, [](const Json& record) {
    return AccountAnswer{"Connessione SMTP verificata con successo.", try_account(record)};
  });
}
