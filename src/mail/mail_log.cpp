#include "mail/mail_log.h"

#include <Poco/AutoPtr.h>
#include <Poco/ConsoleChannel.h>

Poco::Logger& mail_log() {
  static Poco::Logger& log = [] () -> Poco::Logger& {
    Poco::Logger& logger = Poco::Logger::get("mail");
    if (!logger.getChannel()) logger.setChannel(Poco::AutoPtr(new Poco::ConsoleChannel));
    logger.setLevel(Poco::Message::PRIO_INFORMATION);
    return logger;
  }();
  return log;
}
