// POST /check_address: the page asks whether the program takes a text as
// the address of one person, before it sends that person anything, so that
// it keeps no copy of the recipient's rule of its own.
//
// Runs on the request's thread and shares nothing; the address is written
// nowhere, nor logged.
#pragma once

#include <optional>
#include <string>

#include "shell/web/reply.h"
#include "shell/web/request.h"

// Why `address` is not the one recipient of an e-mail, in Italian and naming
// it; none when the mail step takes it as its recipient (the To rules of
// mime_message.h and address_list.h) and it names exactly one address.
std::optional<std::string> single_address_refusal(const std::string& address);

// The handler: the JSON body {"address": "<text>"} answered with a status
// reply, HTTP 200 either way: "success" with an empty message, or "error"
// with single_address_refusal's text. A body that is no object, or whose
// `address` is missing or no string, is HttpError{400}.
Reply check_address(Request& request);
