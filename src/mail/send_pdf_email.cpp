#include "mail/send_pdf_email.h"

#include <algorithm>
#include <utility>

#include "mail/mail_log.h"
#include "mail/mime_message.h"
#include "mail/password_placeholder.h"
#include "mail/port_conversion.h"
#include "mail/setting_text.h"
#include "mail/smtp_session.h"
#include "settings/is_set.h"
#include "settings/settings_store.h"

namespace {

using Json = nlohmann::ordered_json;

// The sender's display name, a member beyond the ten that older settings
// files do not have.
std::string sender_name(const Json& settings) {
  const auto name = settings.find("sender_name");
  return name == settings.end() ? std::string() : setting_text(*name);
}

Email pdf_email(const Json& settings, const std::string& pdf, const std::string& filename,
                const std::string& recipient) {
  MailHeaders headers{setting_text(settings.at("email_subject")),
                      setting_text(settings.at("smtp_user")), recipient, std::nullopt,
                      sender_name(settings)};
  if (is_set(settings.at("cc_email"))) headers.cc = setting_text(settings.at("cc_email"));
  const std::string& body = body_text(settings.at("email_body"), "email_body");
  return compose_pdf_email(headers, body, pdf, filename);
}

Email password_email(const Json& settings, const std::string& recipient,
                     const std::string& password) {
  const MailHeaders headers{setting_text(settings.at("password_subject")),
                            setting_text(settings.at("smtp_user")), recipient, std::nullopt,
                            sender_name(settings)};
  const std::string& body = body_text(settings.at("password_body"), "password_body");
  return compose_text_email(headers, insert_password(body, password));
}

// The settings as this request sees them; settings.json stays as it is.
Json with_overrides(Json settings, const MailOverrides& overrides) {
  const std::pair<const char*, const std::optional<std::string>&> texts[] = {
      {"email_subject", overrides.email_subject},
      {"email_body", overrides.email_body},
      {"password_subject", overrides.password_subject},
      {"password_body", overrides.password_body}};
  for (const auto& [key, text] : texts)
    if (text) settings[key] = *text;
  if (overrides.send_password_email)
    settings["send_password_email"] = *overrides.send_password_email;
  return settings;
}

// Keeps the order of first refusal: a, b from one e-mail and b, c from the next give a, b, c.
void add_refused(MailReceipt& receipt, const std::vector<std::string>& refused) {
  for (const std::string& address : refused)
    if (std::find(receipt.refused.begin(), receipt.refused.end(), address) == receipt.refused.end())
      receipt.refused.push_back(address);
}

}  // namespace

void send_pdf_email(const std::string& pdf, const std::string& encrypted_filename,
                    const std::string& recipient, const std::string& password,
                    const MailOverrides& overrides, MailReceipt& receipt) {
  // load_settings always gives all ten members.
  const Json settings = with_overrides(load_settings(), overrides);
  const std::int64_t port = convert_port(settings.at("smtp_port"));
  // Whole before connecting: a message that cannot be composed costs no login.
  const Email first = pdf_email(settings, pdf, encrypted_filename, recipient);
  std::unique_ptr<SmtpSession> session = open_smtp_session(
      setting_text(settings.at("smtp_server")), port, setting_text(settings.at("smtp_user")),
      setting_text(settings.at("smtp_pass")));
  Poco::Logger& log = mail_log();
  receipt.size_limit = session->size_limit();
  const std::vector<std::string> refused = session->send(first);
  add_refused(receipt, refused);
  receipt.pdf_sent = true;
  receipt.pdf_message_id = first.message_id;
  for (const std::string& address : first.recipients)
    if (std::find(refused.begin(), refused.end(), address) == refused.end())
      receipt.pdf_recipients.push_back(address);
  log.information("Email con PDF protetto inviata a " + recipient);
  if (is_set(settings.at("send_password_email"))) {
    const Email second = password_email(settings, recipient, password);
    add_refused(receipt, session->send(second));
    receipt.password_message_id = second.message_id;
    log.information("Email con password inviata a " + recipient);
  }
  session->close();
}
