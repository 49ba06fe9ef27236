// The lines go to %LOCALAPPDATA%\ProteggiPDF\proteggipdf.log, UTF-8, each
// after its local date and time. At 1 MB the file becomes proteggipdf.log.0,
// the one old file kept, and a new one begins.
#include "mail/mail_log.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include <Poco/FileChannel.h>
#include <Poco/FormattingChannel.h>
#include <Poco/PatternFormatter.h>

#include "shell/os/dirs.h"
#include "shell/os/known_folders.h"

namespace {

// A line that cannot be written is lost: it must not turn a mail that has
// been sent into a failed request.
class LossyChannel : public Poco::Channel {
 public:
  explicit LossyChannel(Poco::AutoPtr<Poco::Channel> inner) : inner_(inner) {}
  void log(const Poco::Message& message) override {
    try {
      inner_->log(message);
    } catch (const std::exception&) {
    }
  }

 private:
  Poco::AutoPtr<Poco::Channel> inner_;
};

std::string log_file() {
  const std::string folder = join_path(user_data_folder(), "ProteggiPDF");
  std::error_code ignored;  // a folder that cannot be made fails the write, which is lost
  std::filesystem::create_directories(std::filesystem::u8path(folder), ignored);
  return join_path(folder, "proteggipdf.log");
}

}  // namespace

Poco::AutoPtr<Poco::Channel> mail_log_channel() {
  Poco::AutoPtr<Poco::FileChannel> file(new Poco::FileChannel);
  try {
    file->setProperty(Poco::FileChannel::PROP_PATH, log_file());
  } catch (const std::exception&) {
    return Poco::AutoPtr<Poco::Channel>(new LossyChannel(file));  // no folder: nothing written
  }
  file->setProperty(Poco::FileChannel::PROP_ROTATION, "1 M");
  file->setProperty(Poco::FileChannel::PROP_ARCHIVE, "number");
  file->setProperty(Poco::FileChannel::PROP_PURGECOUNT, "1");
  Poco::AutoPtr<Poco::PatternFormatter> format(
      new Poco::PatternFormatter("%L%Y-%m-%d %H:%M:%S %t"));
  Poco::AutoPtr<Poco::Channel> formatted(new Poco::FormattingChannel(format, file));
  return Poco::AutoPtr<Poco::Channel>(new LossyChannel(formatted));
}
