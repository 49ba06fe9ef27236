// memory_budget: the memory that the protect requests in flight share.
//
// A protect holds at once its upload, qpdf's reading of it and the
// protected copy: 2.15 to 2.25 times the upload at its peak for a file of
// many streams of 5 to 10 MB (bench/protect_bench.py,
// bench/memory_upload.py; qpdf holds each stream once more as it writes
// it), 3 times for one stream as large as the file. Each request claims
// 3 times its upload of one budget, three quarters of the computer's
// memory (less under an address-space limit, os/memory_limits.h), before
// its body is read and again as a body of unknown length grows. An upload that could
// never fit is refused as too large for this computer; one that would fit
// but not beside the uploads already in flight is refused for now, so
// that the requests in flight finish instead of all of
// them failing together. The budget must keep within what can be had: an
// allocation that fails while qpdf writes a stream ends the whole process
// (qpdf's writer throws again from a destructor as the failure unwinds).
//
// A download alone is sent while it is written: the claim stays whole, with
// the reply, until it has been sent or dropped (Reply::holds). Otherwise,
// once the upload is protected and given back, the claim falls to what the
// request still holds, the protected copy, and that part lasts with the
// reply in the same way.
//
// Thread-safe: the budget is one atomic count; a claim belongs to one
// request and gives its memory back when it ends.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "shell/web/failure_text.h"
#include "shell/web/reply.h"  // kNotEnoughMemoryText

// A claim the budget refused: what() is the text for the user, `reason`
// "memory" (the upload can never fit) or "busy" (it can, later).
struct MemoryRefused : Failure {
  MemoryRefused(const std::string& text, std::string reason) : Failure(text, std::move(reason)) {}
};

class MemoryClaim {
 public:
  MemoryClaim() = default;  // claims nothing yet
  ~MemoryClaim();
  MemoryClaim(const MemoryClaim&) = delete;
  MemoryClaim& operator=(const MemoryClaim&) = delete;

  // Makes this claim cover a protect of an upload of `upload_bytes`; never
  // lowers it. Throws MemoryRefused when the budget cannot.
  void cover(std::uint64_t upload_bytes);

  // Lowers this claim to `held_bytes`, what the request holds once its
  // upload and the PDF library's memory are given back; never raises it.
  void keep_only(std::uint64_t held_bytes);

 private:
  std::uint64_t claimed_ = 0;
  std::uint64_t largest_ = 0;  // the most it claimed at once
};
