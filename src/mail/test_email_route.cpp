#include "mail/test_email_route.h"

#include <optional>
#include <stdexcept>

#include "mail/address_list.h"
#include "mail/mail_log.h"
#include "mail/mime_message.h"
#include "mail/setting_text.h"
#include "mail/smtp_check_route.h"
#include "mail/smtp_session.h"

namespace {

using Json = nlohmann::ordered_json;

const char kSubject[] = "Proteggi PDF: e-mail di prova";
const char kText[] =
    "Questa e-mail di prova è stata inviata da Proteggi PDF con l'account SMTP delle "
    "impostazioni: se la ricevi, l'invio per e-mail funziona. Non serve rispondere.";

// The address the e-mail goes to: the login's, when the login is one.
std::string own_address(const std::string& user) {
  const std::string address = first_mailbox(user);
  if (address.find('@') == std::string::npos)
    throw std::invalid_argument("L'e-mail di prova va all'indirizzo dell'utente, ma l'utente «" +
                                user + "» non è un indirizzo e-mail.");
  return address;
}

// From the login, as the mail step writes it, to `address`; answers the
// SIZE limit that the server announced, if any.
std::optional<std::uint64_t> send_to_self(const Json& record, const std::string& address) {
  const std::string user = setting_text(record.at("smtp_user"));
  const Email email = compose_text_email({kSubject, user, address, std::nullopt}, kText);
  std::unique_ptr<SmtpSession> session = open_smtp_session(
      setting_text(record.at("smtp_server")), record.at("smtp_port").get<std::int64_t>(), user,
      setting_text(record.at("smtp_pass")));
  session->send(email);
  mail_log().information("Email di prova inviata a " + address);
  const std::optional<std::uint64_t> size_limit = session->size_limit();
  session->close();
  return size_limit;
}

}  // namespace

Reply send_test_email(Request& request) {
  return with_posted_settings(request.json, [](const Json& record) {
    const std::string address = own_address(setting_text(record.at("smtp_user")));
    const std::optional<std::uint64_t> size_limit = send_to_self(record, address);
    return AccountAnswer{
        "E-mail di prova inviata a " + address + ": controlla che sia arrivata nella sua casella.",
        size_limit};
  });
}
