#include "mail/mail_log.h"

Poco::Logger& mail_log() {
  static Poco::Logger& log = []() -> Poco::Logger& {
    Poco::Logger& logger = Poco::Logger::get("mail");
    if (!logger.getChannel()) logger.setChannel(mail_log_channel());
    logger.setLevel(Poco::Message::PRIO_INFORMATION);
    return logger;
  }();
  return log;
}
