// The static file service: the files of one folder under the URL /static/.
//
// Serves only regular files that lie inside the folder once every symbolic
// link is resolved. Reads the file afresh for every request; safe on any
// thread.
#pragma once

#include <optional>
#include <string>

#include "shell/web/reply.h"

// The file that `relative` (the decoded URL path after /static/) names inside
// `folder`, or nothing when it names no regular file there or leaves it.
std::optional<std::string> resolve_static(const std::string& folder, const std::string& relative);

// The content type for a file name, by its extension.
std::string content_type_for(const std::string& file_name);

// The reply for GET /static/<relative>: the file of `folder`, or the
// generic 404.
Reply serve_static(const std::string& folder, const std::string& relative);
