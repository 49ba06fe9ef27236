// The application's log as the mail step writes to it: stderr on POSIX
// (mail_log_posix.cpp); on Windows, where the program has no console, the
// file %LOCALAPPDATA%\ProteggiPDF\proteggipdf.log in UTF-8
// (mail_log_windows.cpp).
//
// Poco's loggers are thread-safe; the channel is attached once.
#pragma once

#include <Poco/AutoPtr.h>
#include <Poco/Channel.h>
#include <Poco/Logger.h>

// The logger for the mail step's informational lines.
Poco::Logger& mail_log();

// Where the lines go; made once, by the first mail_log().
Poco::AutoPtr<Poco::Channel> mail_log_channel();
