// SPDX-License-Identifier: GPL-3.0-or-later
// Reads of source files waited for a bounded time: an answer in time comes
// back with its bytes, a read that never returns is given up on once (and no
// later read is waited for), and one that returns after it was given up on
// writes nowhere the caller still uses.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>

#include "content/source_reads.h"

namespace kelvorn {
namespace {

using namespace std::chrono_literals;

TEST(SourceReads, AnswersInTimeAndGivesUpOnAReadThatNeverReturns) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  {
    SourceReads reads(100ms);
    const SourceReads::Answer first = reads.read(5, [](std::uint8_t* into, std::size_t n, int*) {
      std::memcpy(into, "bytes", n);
      return static_cast<long long>(n);
    });
    ASSERT_TRUE(first.answered);
    EXPECT_EQ(first.bytes, 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.data), 5), "bytes");

    const SourceReads::Answer failed = reads.read(5, [](std::uint8_t*, std::size_t, int* error) {
      *error = EIO;
      return -1LL;
    });
    ASSERT_TRUE(failed.answered);
    EXPECT_EQ(failed.bytes, -1);
    EXPECT_EQ(failed.error, EIO);

    const auto start = std::chrono::steady_clock::now();
    const SourceReads::Answer silent = reads.read(1 << 20, [released](std::uint8_t* into, std::size_t n, int*) {
      released.wait();
      std::memset(into, 0xEE, n);  // into the reads' own buffer, long after the caller gave up
      return static_cast<long long>(n);
    });
    EXPECT_FALSE(silent.answered);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_FALSE(reads.read(1, [](std::uint8_t*, std::size_t n, int*) { return static_cast<long long>(n); }).answered)
        << "a source that stopped answering is not asked again";
  }  // the reads end while their thread is still caught in the read
  release.set_value();
  std::this_thread::sleep_for(50ms);  // the thread ends on its own
  EXPECT_EQ(source_unanswered("/src/f", 15000ms), "/src/f: no answer from the file's file system within 15 seconds");
}

}  // namespace
}  // namespace kelvorn
