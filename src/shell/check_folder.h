// The folder check: GET /check_folder?path=<folder> tells the page whether a
// destination folder will do before it uploads anything into it.
//
// Reads nothing but the file system's answer for one path; safe on any
// thread, nothing shared between requests.
#pragma once

#include "shell/web/reply.h"
#include "shell/web/request.h"

// The handler of GET /check_folder: {"is_folder": bool}, true only when the
// query's `path` (percent-encoded UTF-8) is absolute and names an existing
// directory. A missing or empty `path` is no folder.
Reply check_folder(Request& request);
