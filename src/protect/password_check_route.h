// POST /check_password: the page asks whether the program takes a password,
// while the user types it, so that it says what to change before any upload
// and keeps no copy of the rule of its own.
//
// Runs on the request's thread and shares nothing; the password is read
// from the request and written nowhere, nor logged.
#pragma once

#include "shell/web/reply.h"
#include "shell/web/request.h"

// The handler: the JSON body {"password": "<text>"} answered with a status
// reply, HTTP 200 either way: "success" with an empty message when the rule
// takes the password (see password_rule.h), else "error" with the Italian
// text that says what to change (an empty password is refused as POST
// /encrypt refuses it). A body that is no object, or whose `password` is
// missing or no string, is HttpError{400}.
Reply check_password(Request& request);
