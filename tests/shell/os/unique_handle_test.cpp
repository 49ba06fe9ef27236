// UniqueHandle: each handle it owns freed exactly once, whichever way the
// owner ends (scope, exception, reset, move, receive), and none freed that
// was released or never valid; then a real descriptor (POSIX), or kernel
// handle, window and menu (Windows), freed when an exception leaves its
// scope.
#include "shell/os/unique_handle.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef _WIN32
#include "shell/os/unique_handle_windows.h"
#else
#include <fcntl.h>

#include "shell/os/unique_fd_posix.h"
#endif

namespace {

std::vector<int> freed;

struct FakeTraits {
  using Value = int;
  static constexpr int empty() noexcept { return 0; }
  static constexpr bool valid(int value) noexcept { return value > 0; }
  static void free(int value) noexcept { freed.push_back(value); }
};
using Fake = UniqueHandle<FakeTraits>;

TEST(UniqueHandle, FreesEachHandleOnceWhicheverWayItsOwnerEnds) {
  struct Case {
    std::string what;
    std::function<void()> run;
    std::vector<int> freed;
  };
  const std::vector<Case> cases = {
      {"out of scope", [] { Fake h(1); }, {1}},
      {"an exception",
       [] {
         try {
           Fake h(1);
           throw std::runtime_error("cut short");
         } catch (const std::runtime_error&) {
         }
       },
       {1}},
      {"never valid", [] { Fake h(-1); }, {}},
      {"released",
       [] {
         Fake h(1);
         EXPECT_EQ(h.release(), 1);
       },
       {}},
      {"reset to another",
       [] {
         Fake h(1);
         h.reset(2);
       },
       {1, 2}},
      {"moved from",
       [] {
         Fake a(1);
         Fake b(std::move(a));
         EXPECT_EQ(b.get(), 1);
       },
       {1}},
      {"moved over",
       [] {
         Fake a(1);
         Fake b(2);
         b = std::move(a);
         EXPECT_EQ(freed, std::vector<int>{2});
       },
       {2, 1}},
      {"filled through receive()",
       [] {
         Fake h(1);
         *h.receive() = 2;
         EXPECT_EQ(freed, std::vector<int>{1});
       },
       {1, 2}},
  };
  for (const Case& c : cases) {
    freed.clear();
    c.run();
    EXPECT_EQ(freed, c.freed) << c.what;
  }
}

#ifdef _WIN32
// `make` gives a handle of one kind that `alive` tells apart from one freed.
template <typename Owner, typename Make, typename Alive>
void expect_freed_on_throw(const char* what, Make make, Alive alive) {
  typename Owner::Value raw = nullptr;
  try {
    const Owner owner(make());
    raw = owner.get();
    ASSERT_TRUE(alive(raw)) << what;
    throw std::runtime_error("cut short");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(alive(raw)) << what;
}

TEST(UniqueHandle, FreesAHandleOfEachKindWhenAnExceptionLeavesItsScope) {
  expect_freed_on_throw<UniqueKernelHandle>(
      "kernel handle", [] { return CreateEventW(nullptr, TRUE, FALSE, nullptr); },
      [](HANDLE h) {
        DWORD flags = 0;
        return GetHandleInformation(h, &flags) != 0;
      });
  // A message-only window needs no desktop.
  expect_freed_on_throw<UniqueWindow>(
      "window",
      [] {
        return CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
      },
      [](HWND w) { return IsWindow(w) != FALSE; });
  expect_freed_on_throw<UniqueMenu>("menu", CreatePopupMenu,
                                    [](HMENU m) { return IsMenu(m) != FALSE; });
}
#else
TEST(UniqueHandle, ClosesADescriptorWhenAnExceptionLeavesItsScope) {
  int raw = -1;
  try {
    const UniqueFd fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    raw = fd.get();
    ASSERT_NE(::fcntl(raw, F_GETFD), -1);
    throw std::runtime_error("cut short");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(::fcntl(raw, F_GETFD), -1);
}
#endif

}  // namespace
