// POST /test_smtp: stores the posted settings, then tries the SMTP account.
// The store step is POST /send_test_email's too (with_posted_settings).
//
// Runs on the request's thread and shares nothing in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/web/reply.h"
#include "shell/web/request.h"

// What a use of the account tells the page: its success message, and the
// SIZE limit that the server announced, if any, so that the page can warn
// before uploading a file the server would refuse.
struct AccountAnswer {
  std::string message;
  std::optional<std::uint64_t> size_limit;
};

// The course that POST /test_smtp and POST /send_test_email share: stores
// the settings record made from `body` alone, with no member of the stored
// one kept, then answers the success status reply of use(record) (with its
// "size_limit" when there is one), or, when `use` throws, an error status
// reply with the failure's text (HTTP 200). Settings that cannot be written
// beside the program answer settings_not_written_reply (500) without `use`.
// A body that is no JSON object throws HttpError{400}; a port that does not
// convert, or any other failed save, throws on (the web layer's generic 500).
Reply with_posted_settings(const nlohmann::ordered_json& body,
                           const std::function<AccountAnswer(const nlohmann::ordered_json&)>& use);

// A status reply with HTTP 200 whether or not the account works; the store
// step answers and throws as with_posted_settings says.
Reply test_smtp(Request& request);
