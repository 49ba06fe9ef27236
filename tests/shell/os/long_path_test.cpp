// The extended-length forms of long Windows paths, and files past MAX_PATH
// written and read through the program's file system.
#include "shell/os/long_path_windows.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "shell/os/file_system.h"
#include "shell/os/utf16_windows.h"
#include "support/temp_folder.h"

namespace {

// A folder name of 50 characters, so that a few of them pass MAX_PATH.
const std::wstring kPart(50, L'c');

std::wstring long_tail() {
  return kPart + L"\\" + kPart + L"\\" + kPart + L"\\" + kPart + L"\\" + kPart;
}

}  // namespace

TEST(LongPath, FormsOfPaths) {
  const std::wstring tail = long_tail();
  const std::pair<std::wstring, std::wstring> cases[] = {
      // Short paths keep their ordinary form.
      {L"C:\\Dati\\contratto.pdf", L"C:\\Dati\\contratto.pdf"},
      {L"\\\\server\\share\\a.pdf", L"\\\\server\\share\\a.pdf"},
      // Long ones take the extended-length form, local or on a share.
      {L"C:\\" + tail, L"\\\\?\\C:\\" + tail},
      {L"d:\\" + tail, L"\\\\?\\d:\\" + tail},
      {L"\\\\server\\share\\" + tail, L"\\\\?\\UNC\\server\\share\\" + tail},
      // Already extended, or a device path: as it is.
      {L"\\\\?\\C:\\" + tail, L"\\\\?\\C:\\" + tail},
      {L"\\\\?\\UNC\\server\\share\\" + tail, L"\\\\?\\UNC\\server\\share\\" + tail},
      {L"\\\\.\\C:\\" + tail, L"\\\\.\\C:\\" + tail},
      // Not absolute: no extended form exists.
      {L"cartella\\" + tail, L"cartella\\" + tail},
  };
  for (const auto& [path, expected] : cases)
    EXPECT_EQ(extended_length_form(path), expected) << to_utf8(path);
}

TEST(LongPath, SlashesAndDotsAreResolvedBeforeTheExtendedForm) {
  const std::wstring tail = long_tail();
  std::wstring slashed = L"C:/" + kPart + L"/./altro/../" + tail.substr(kPart.size() + 1);
  for (wchar_t& c : slashed)
    if (c == L'\\') c = L'/';
  EXPECT_EQ(long_path(slashed), L"\\\\?\\C:\\" + tail);
  EXPECT_EQ(long_path(L"C:\\Dati\\a.pdf"), L"C:\\Dati\\a.pdf");
}

TEST(LongPath, FilesPastMaxPathAreWrittenAndRead) {
  TempFolder folder;
  std::wstring path = to_utf16(folder.path().u8string());
  for (int i = 0; i < 6; ++i) {
    path += L"\\" + kPart + L" \u00e8 \u6771\u4eac";
    ASSERT_TRUE(CreateDirectoryW(long_path(path).c_str(), nullptr)) << GetLastError();
  }
  const std::string file = to_utf8(path + L"\\contratto_protetto.pdf");
  ASSERT_GT(to_utf16(file).size(), static_cast<size_t>(MAX_PATH));
  FileSystem& files = local_file_system();
  EXPECT_TRUE(files.is_directory(to_utf8(path)));
  EXPECT_TRUE(files.write(file, "primo", 0));
  EXPECT_TRUE(files.write(file, "secondo", 0));
  EXPECT_EQ(files.read(file), "secondo");
}
