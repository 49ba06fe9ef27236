// POST /send_test_email: stores the posted settings, as POST /test_smtp
// does, then sends one short e-mail through that account to the sender's
// own address. Some refusals come only when a message is sent, never at
// the login that the connection test stops after (a provider that does not
// let the login send as the address of From, such as Microsoft's 554
// 5.2.252 SendAsDenied): this one shows them before the first real e-mail.
//
// Runs on the request's thread and shares nothing in memory.
#pragma once

#include "shell/web/reply.h"
#include "shell/web/request.h"

// A status reply with HTTP 200 whether or not the e-mail went: on success
// the message names the address, and "size_limit" is the server's SIZE
// limit when it announced one; on failure the message is the failure's own
// text (a user that is no address is refused before any connection). The
// store step answers and throws as test_smtp's does.
Reply send_test_email(Request& request);
