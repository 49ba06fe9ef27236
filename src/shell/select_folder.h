// The folder chooser: GET /select_folder opens the desktop's folder dialog
// and answers with the folder the user chose.
//
// Each request runs its dialog on a dialog thread of its own and waits for
// it without a time limit; other requests are served meanwhile on their own
// threads. Nothing is shared between requests.
#pragma once

#include "shell/web/reply.h"
#include "shell/web/request.h"

// The handler of GET /select_folder: {"folder": chosen folder or ""}.
// Nothing of the request is read.
Reply select_folder(Request& request);
