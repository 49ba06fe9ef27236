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

// What is mailed must be local-part@domain, whatever the text looked like.
// The parser's addresses are well formed otherwise, so an "@" that no
// quoted local part holds marks it.
bool has_domain(const std::string& address) {
  const std::size_t at = address.rfind('@');
  return at != std::string::npos && at > 0 && at + 1 < address.size() &&
         address.find('"', at) == std::string::npos;
}

// What the parser reads in silence although RFC 5322 has no room for it,
// where a typed address could go unmailed or the header, which carries the
// value as typed, mislead its readers: an item without an "@" (empty, a bare
// word, or a name with an unquoted comma, which the parser joins to the next
// item's name), an unquoted "@" in a display name, a "<" or ">" without its
// partner, a ";" outside a group. Fed the value's characters in order, past
// quoted strings, comments and domain literals.
struct Items {
  bool ok = true;
  bool quoted = false, literal = false, angle = false, group = false;
  int comments = 0;
  char separator = ',';  // the last of ",:;" outside everything, as if one began the list
  // The item since that separator:
  bool content = false;       // anything but blanks and comments
  bool at = false;            // an "@" outside quoted strings and comments
  bool bare_at = false;       // such an "@" outside angle brackets
  bool angle_addr = false;    // a "<" has been seen
  bool closed_group = false;  // the item is a group whose ";" has been seen

  bool in_text() const { return quoted || literal || comments > 0; }

  void take(char c) {
    if (quoted) quoted = c != '"';
    else if (literal) literal = c != ']';
    else if (comments > 0) comments += c == '(' ? 1 : c == ')' ? -1 : 0;
    else if (c == '(') comments = 1;
    else if (c == ' ' || c == '\t') return;
    else if (closed_group && c != ',') ok = false;
    else if (angle) in_angle(c);
    else outside(c);
  }

  void in_angle(char c) {
    if (c == '>') angle = false;
    else if (c == '<') ok = false;
    else if (c == '@') at = true;
    else if (c == '"') quoted = true;
    else if (c == '[') literal = true;
  }

  void outside(char c) {
    switch (c) {
      case ',': end_item(c); break;
      case ':':
        ok = ok && !group && !at;
        group = true;
        next(c);
        break;
      case ';':
        if (!group) ok = false;
        end_item(c);
        group = false;
        closed_group = at = content = true;
        break;
      case '<':
        ok = ok && !angle_addr && !bare_at;
        angle = angle_addr = content = true;
        break;
      case '>': ok = false; break;
      case '@':
        ok = ok && !angle_addr;
        at = bare_at = content = true;
        break;
      case '"': quoted = content = true; break;
      case '[': literal = content = true; break;
      default: content = true;
    }
  }

  // An item ends at `c`: it must name an address, unless it is what an
  // empty group holds.
  void end_item(char c) {
    const bool empty_group = c == ';' && !content && separator == ':';
    if (!at && !empty_group) ok = false;
    next(c);
  }

  void next(char c) {
    separator = c;
    content = at = bare_at = angle_addr = closed_group = false;
  }

  bool whole() const { return ok && !in_text() && !angle && !group && at; }
};

bool items_name_addresses(const std::string& list) {
  Items items;
  for (std::size_t i = 0; i < list.size() && items.ok; ++i) {
    if (items.in_text() && list[i] == '\\') ++i;  // a quoted pair
    else items.take(list[i]);
  }
  return items.whole();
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

bool is_bare_address(const std::string& text) {
  try {
    const std::vector<std::string> addresses = whole_address_list("From", text);
    return addresses.size() == 1 && addresses.front() == text;
  } catch (const std::invalid_argument&) {
    return false;  // no address list at all
  }
}

std::vector<std::string> whole_address_list(const char* header, const std::string& list) {
  init_gmime();
  // The parser reads up to a NUL byte only; what follows it would be lost.
  if (list.find('\0') != std::string::npos || !items_name_addresses(list)) refuse(header, list);
  // The parser's default (loose) mode: its strict mode adds nothing that the
  // items' check leaves, and loses memory on some of what it refuses.
  Options options(g_mime_parser_options_new(), g_mime_parser_options_free);
  bool skipped = false;
  g_mime_parser_options_set_warning_callback(options.get(), on_warning, &skipped);
  List parsed(internet_address_list_parse(options.get(), list.c_str()));
  if (!parsed || skipped) refuse(header, list);
  std::vector<std::string> addresses;
  add_mailboxes(parsed.get(), addresses);
  for (const std::string& address : addresses)
    if (!has_domain(address)) refuse(header, list);
  return addresses;
}
