// POST /save_settings: stores the page's changes to the settings.
//
// Runs on the request's thread; shares nothing (see settings_store.h).
#pragma once

#include "shell/web/reply.h"
#include "shell/web/request.h"

// Overlays the ten settings keys and the page's members (kPageMembers)
// present in the JSON body (any value, null included) on the stored record
// and saves it; other names in the body are ignored. A body that is no
// object is HttpError{400}; settings that cannot be written beside the
// program are settings_not_written_reply; any other failed save propagates
// (the generic 500).
Reply api_save_settings(Request& request);
