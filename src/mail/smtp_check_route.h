// POST /test_smtp: stores the posted settings, then tries the SMTP account.
// The store step is POST /send_test_email's too.
//
// Runs on the request's thread and shares nothing in memory.
#pragma once

#include <nlohmann/json.hpp>

#include "shell/web/reply.h"
#include "shell/web/request.h"

// Stores the settings record made from `body` alone, with no member of the
// stored one kept, and answers it. Throws SettingsNotWritten when it cannot be written beside the
// program, HttpError 500 for a body that is no JSON object, and the port's
// refusal for a port that does not convert.
nlohmann::ordered_json store_posted_settings(const nlohmann::ordered_json& body);

// A status reply with HTTP 200 whether or not the account works. Settings
// that cannot be written beside the program are settings_not_written_reply
// (500). A body that is no JSON object, a port that does not convert or any
// other failed save throw, and the web layer answers with its generic 500.
Reply test_smtp(Request& request);
