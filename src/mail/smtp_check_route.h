// POST /test_smtp: stores the posted settings, then tries the SMTP account.
//
// Runs on the request's thread and shares nothing in memory.
#pragma once

#include "shell/web/reply.h"
#include "shell/web/request.h"

// A status reply with HTTP 200 whether or not the account works. Settings
// that cannot be written beside the program are settings_not_written_reply
// (500). A body that is no JSON object, a port that does not convert or any
// other failed save throw, and the web layer answers with its generic 500.
Reply test_smtp(Request& request);
