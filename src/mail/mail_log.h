// The application's log as the mail step writes to it.
//
// Poco's loggers are thread-safe; the channel is attached once.
#pragma once

#include <Poco/Logger.h>

// The logger for the mail step's informational lines, writing to stderr.
Poco::Logger& mail_log();
