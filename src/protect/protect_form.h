// protect_form: reads the multipart form of POST /encrypt into a
// ProtectRequest.
//
// Reads the request body once, whole, on the request's thread. Only the
// body counts: the query string is never read. A body that is no
// multipart/form-data form yields a request with no upload.
#pragma once

#include <string>

#include "protect/form_body.h"
#include "protect/memory_budget.h"
#include "protect/protect_request.h"
#include "shell/web/request.h"

// The form of `request`. Its body is read into `body`, which the upload's
// content points into: the caller keeps `body` while it uses the upload.
// `claim` is made to cover the body before it is read and as it grows;
// throws MemoryRefused when the memory the requests share cannot hold it.
ProtectRequest read_protect_form(Request& request, FormBody& body, MemoryClaim& claim);

// The raw value of parameter `name` in a Content-Disposition value, exactly
// as sent (browsers send backslashes unescaped), or nothing when absent.
std::optional<std::string> disposition_parameter(const std::string& disposition,
                                                 const std::string& name);
