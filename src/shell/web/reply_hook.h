// add_header: the hook the web layer runs on every reply before it leaves.
//
// Pure function of its argument; safe on any thread.
#pragma once

#include "shell/web/reply.h"

// Sets the three no-cache headers and X-Content-Type-Options "nosniff",
// each replacing any earlier value.
void add_header(Reply& reply);
