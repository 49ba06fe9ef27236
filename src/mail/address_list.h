// address_list: the addresses named by the From, To and Cc values of an
// e-mail, through GMime's address parser.
//
// Pure functions; each call has its own parser and options, so calls from
// several request threads run at once.
#pragma once

#include <string>
#include <vector>

// The address of the first mailbox in `from`, as the parser reads it even
// when more follows (the login name may be a plain name); empty when none.
std::string first_mailbox(const std::string& from);

// True when `text` is one address alone (local-part@domain), as a login that
// is an address is; a display name, a list or blanks around it make it false.
bool is_bare_address(const std::string& text);

// The addresses of the mailboxes of `list`, groups flattened, in their
// order. `list` must be an RFC 5322 address list as a whole, since every
// recipient typed is either mailed or refused: anything the parser would
// skip (a ";" between addresses, trailing text), an item without
// local-part@domain (a bare word, an empty item), a display name with an
// unquoted comma or "@", or an unbalanced "<", quote or comment throws
// std::invalid_argument with a text naming `header` and `list`. An empty
// group is a list that names nobody.
std::vector<std::string> whole_address_list(const char* header, const std::string& list);
