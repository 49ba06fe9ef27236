// Fuzz target: the naming rule of the protected file, on any client file name.
//
// The result must always be a bare file name that ends in "_protetto.pdf":
// no slash, backslash or colon (it must not leave dest_folder), no control
// character (no NUL to cut it short, no line break for a header).
#include <cstddef>
#include <cstdint>
#include <string>

#include "check.h"
#include "protect/encrypted_filename.h"

namespace {

const std::string kSuffix = "_protetto.pdf";

bool ends_with_suffix(const std::string& name) {
  return name.size() >= kSuffix.size() &&
         name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0;
}

bool has_control_character(const std::string& name) {
  for (const unsigned char c : name)
    if (c < 0x20 || c == 0x7f) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string client_name(reinterpret_cast<const char*>(data), size);
  const std::string name = encrypted_filename(client_name);
  FUZZ_CHECK(ends_with_suffix(name));
  FUZZ_CHECK(name.find_first_of("/\\:") == std::string::npos);
  FUZZ_CHECK(!has_control_character(name));
  // The name comes from the last component only, so it can never be longer
  // than the client's name plus the suffix.
  FUZZ_CHECK(name.size() <= client_name.size() + kSuffix.size());
  return 0;
}
