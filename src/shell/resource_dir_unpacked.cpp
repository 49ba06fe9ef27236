// templates/ and static/ travel inside the executable, which can then be
// copied alone into any folder; they are unpacked into the user's own data
// folder (not beside the program, whose folder may be shared or read-only):
// %LOCALAPPDATA%\ProteggiPDF\risorse-<hash> on Windows. When that folder
// cannot be written, the system's folder for temporary files takes them.
#include "shell/resource_dir.h"

#include <filesystem>
#include <stdexcept>

#include "shell/os/dirs.h"
#include "shell/os/known_folders.h"
#include "shell/resource_bundle.h"
#include "shell/unpack_resources.h"

std::string find_resource_dir(const std::string&) {
  std::string first_failure;
  try {
    return unpack_resources(embedded_resources(), join_path(user_data_folder(), "ProteggiPDF"));
  } catch (const std::runtime_error& failure) {
    first_failure = failure.what();
  }
  try {
    const std::string temporary = std::filesystem::temp_directory_path().u8string();
    return unpack_resources(embedded_resources(), join_path(temporary, "ProteggiPDF"));
  } catch (const std::runtime_error& failure) {
    throw std::runtime_error(first_failure + "; " + failure.what());
  }
}
