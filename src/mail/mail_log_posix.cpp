// The lines go to stderr, one a line, as they are.
#include "mail/mail_log.h"

#include <Poco/ConsoleChannel.h>

Poco::AutoPtr<Poco::Channel> mail_log_channel() {
  return Poco::AutoPtr<Poco::Channel>(new Poco::ConsoleChannel);
}
