// templates/ and static/ travel inside the executable, which can then be
// copied alone into any folder; they are unpacked into the user's own data
// folder (not beside the program, whose folder may be shared or read-only):
// %LOCALAPPDATA%\ProteggiPDF\risorse-<hash> on Windows.
#include "shell/resource_dir.h"

#include "shell/dirs.h"
#include "shell/resource_bundle.h"
#include "shell/unpack_resources.h"
#include "shell/user_folder.h"

std::string find_resource_dir(const std::string&) {
  return unpack_resources(embedded_resources(), join_path(user_data_folder(), "ProteggiPDF"));
}
