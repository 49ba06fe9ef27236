// The HTTP service: POCO's server on 127.0.0.1:5001, one thread a connection.
//
// run_http_service returns once the service listens; the service then runs
// on its own threads until the process ends. Each request is answered on a
// pool thread through handle_request, on a connection whose client runs as
// this program's own OS user; any other is refused where it is accepted
// (owner_filter.h) and never takes a pool thread.
#pragma once

#include "shell/web/site.h"

// Starts serving `site`, which must live as long as the process; throws
// Poco::Exception when it cannot listen.
void run_http_service(const Site& site);

// Throws, with the text for the user, when a program of another OS user
// listens on the service's address: that is another user's copy, whose
// page is not this user's to open.
void refuse_port_of_other_user();
