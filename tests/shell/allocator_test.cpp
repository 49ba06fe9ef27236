// The program's allocator: an allocation that cannot be had throws
// std::bad_alloc, so that it ends one request and never the process.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <new>

namespace {

// Far more than any system holds, far less than the largest size_t.
constexpr std::size_t kTooMuch = std::size_t{1} << 62;

}  // namespace

TEST(Allocator, AnAllocationThatCannotBeHadThrows) {
  EXPECT_THROW(static_cast<void>(::operator new(kTooMuch)), std::bad_alloc);
  EXPECT_THROW(static_cast<void>(::operator new[](kTooMuch)), std::bad_alloc);
  EXPECT_THROW(static_cast<void>(::operator new (kTooMuch, std::align_val_t{64})), std::bad_alloc);
  EXPECT_THROW(static_cast<void>(::operator new[](kTooMuch, std::align_val_t{64})), std::bad_alloc);
}

TEST(Allocator, TheNonThrowingFormsReturnNull) {
  EXPECT_EQ(::operator new(kTooMuch, std::nothrow), nullptr);
  EXPECT_EQ(::operator new[](kTooMuch, std::nothrow), nullptr);
  EXPECT_EQ(::operator new (kTooMuch, std::align_val_t{64}, std::nothrow), nullptr);
}

TEST(Allocator, AllocationsGoOnAfterAFailure) {
  EXPECT_THROW(static_cast<void>(::operator new(kTooMuch)), std::bad_alloc);
  void* small = ::operator new(100);
  void* aligned = ::operator new (100, std::align_val_t{256});
  EXPECT_NE(small, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % 256, 0u);
  ::operator delete (small, std::size_t{100});
  ::operator delete (aligned, std::align_val_t{256});
}
