// The end of the process waits for the file writes under way, and only for
// those: writers that follow one another without a gap do not hold it off.
#include "shell/os/shutdown_lock.h"
#include "shell/os/end_process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using namespace std::chrono_literals;

[[noreturn]] void end_while_one_write_is_under_way() {
  std::atomic<bool> holding{false};
  std::thread([&holding] {
    const auto hold = hold_off_shutdown();
    holding = true;
    std::this_thread::sleep_for(300ms);
    std::fputs("write finished\n", stderr);
    std::fflush(stderr);
  }).detach();
  while (!holding) std::this_thread::sleep_for(1ms);
  end_process(4);
}

// Four writers whose holds overlap, so that at every moment one of them
// holds the lock, as when several large saves run at once.
[[noreturn]] void end_among_writers_without_a_gap() {
  for (int i = 0; i < 4; ++i) {
    std::thread([i] {
      for (;;) {
        const auto hold = hold_off_shutdown();
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + i));
      }
    }).detach();
  }
  std::this_thread::sleep_for(50ms);
  end_process(3);
}

TEST(ShutdownLockTest, EndsAfterTheWriteUnderWay) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(end_while_one_write_is_under_way(), testing::ExitedWithCode(4), "write finished");
}

TEST(ShutdownLockTest, WritersOneAfterAnotherDoNotKeepTheProcessAlive) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(end_among_writers_without_a_gap(), testing::ExitedWithCode(3), "");
}

}  // namespace
