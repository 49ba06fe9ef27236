#include "mail/address_list.h"

#include <memory>
#include <stdexcept>

#include <gmime/gmime.h>

#include "mail/gmime_init.h"

namespace {

struct Unref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using List = std::unique_ptr<InternetAddressList, Unref>;
using Options = std::unique_ptr<GMimeParserOptions, decltype(&g_mime_parser_options_free)>;

// The mailboxes of an address list, groups flattened, in their order.
void add_mailboxes(InternetAddressList* list, std::vector<std::string>& out) {
  const int count = list ? internet_address_list_length(list) : 0;
  for (int i = 0; i < count; ++i) {
    InternetAddress* address = internet_address_list_get_address(list, i);
    if (INTERNET_ADDRESS_IS_GROUP(address)) {
      add_mailboxes(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)), out);
    } else {
      out.emplace_back(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)));
    }
  }
}

// The parser reports each part of the text that it skips, and goes on.
void on_warning(gint64, GMimeParserWarning warning, const gchar*, gpointer skipped) {
  if (warning == GMIME_WARN_INVALID_ADDRESS_LIST) *static_cast<bool*>(skipped) = true;
}

// The parser takes a bare word for a mailbox whose address has no domain.
// Its addresses are otherwise well formed, so an "@" that no quoted local
// part holds marks local-part@domain.
bool has_domain(const std::string& address) {
  const std::size_t at = address.rfind('@');
  return at != std::string::npos && at > 0 && at + 1 < address.size() &&
         address.find('"', at) == std::string::npos;
}

// RFC 5322 still reads empty items ("a@b.it,,c@d.it", a trailing comma) and
// the parser passes over them in silence, but a sender must not write them,
// and the header carries the value as typed. Walks the separators outside
// quoted strings, comments, domain literals and angle brackets.
bool has_empty_item(const std::string& list) {
  bool quoted = false, literal = false, angle = false;
  int comments = 0;
  bool item = false;     // something of an item since the last separator
  char separator = ',';  // the last separator, as if one began the list
  for (std::size_t i = 0; i < list.size(); ++i) {
    const char c = list[i];
    if (quoted || literal || comments) {
      if (c == '\\') ++i;  // a quoted pair
      else if (quoted && c == '"') quoted = false;
      else if (literal && c == ']') literal = false;
      else if (comments && c == '(') ++comments;
      else if (comments && c == ')') --comments;
    } else if (c == '(') {
      comments = 1;
    } else if (c == '"') {
      quoted = item = true;
    } else if (c == '[') {
      literal = item = true;
    } else if (angle) {
      angle = c != '>';  // a route's "," and ":" belong to the address
    } else if (c == '<') {
      angle = item = true;
    } else if (c == ',') {
      if (!item) return true;
      separator = c;
      item = false;
    } else if (c == ':') {  // a group's members follow
      separator = c;
      item = false;
    } else if (c == ';') {  // the group ends, itself one item
      if (!item && separator == ',') return true;
      separator = c;
      item = true;
    } else if (c != ' ' && c != '\t') {
      item = true;
    }
  }
  return !item;
}

[[noreturn]] void refuse(const char* header, const std::string& list) {
  throw std::invalid_argument(std::string("Il valore dell'intestazione ") + header +
                              " non è un elenco di indirizzi valido: \"" + list +
                              "\". Ogni indirizzo va scritto come nome@dominio e separato "
                              "dagli altri con una virgola.");
}

}  // namespace

std::string first_mailbox(const std::string& from) {
  init_gmime();
  List list(internet_address_list_parse(nullptr, from.c_str()));
  std::vector<std::string> mailboxes;
  add_mailboxes(list.get(), mailboxes);
  return mailboxes.empty() ? std::string() : mailboxes.front();
}

std::vector<std::string> whole_address_list(const char* header, const std::string& list) {
  init_gmime();
  Options options(g_mime_parser_options_new(), g_mime_parser_options_free);
  // Strict: an unquoted "@" in a display name or an unclosed "<" fails the
  // whole list rather than being guessed at.
  g_mime_parser_options_set_address_compliance_mode(options.get(), GMIME_RFC_COMPLIANCE_STRICT);
  bool skipped = false;
  g_mime_parser_options_set_warning_callback(options.get(), on_warning, &skipped);
  List parsed(internet_address_list_parse(options.get(), list.c_str()));
  if (!parsed || skipped || has_empty_item(list)) refuse(header, list);
  std::vector<std::string> addresses;
  add_mailboxes(parsed.get(), addresses);
  for (const std::string& address : addresses)
    if (!has_domain(address)) refuse(header, list);
  return addresses;
}
