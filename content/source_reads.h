// SPDX-License-Identifier: GPL-3.0-or-later
// Reads of source files on a thread of their own, each waited for a bounded
// time: a source whose file system stops answering (a FUSE or network file
// system whose server hangs) ends the copy with a message instead of holding
// the run, and the stick, forever. The thread reads into a buffer of its own,
// so a read that returns after it was given up writes nowhere the copy uses.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kelvorn {

// How long one read of a source file may take before the copy gives up on it.
constexpr std::chrono::milliseconds kSourcePatience{15000};

// "PATH: no answer from the file's file system within 15 seconds".
std::string source_unanswered(const std::string& path, std::chrono::milliseconds patience);

class SourceReads {
 public:
  // Fills `into` with up to `length` bytes; the bytes read (fewer only at
  // the end of the file), or -1 with the system's error in *error.
  using Read = std::function<long long(std::uint8_t* into, std::size_t length, int* error)>;

  struct Answer {
    bool answered = false;  // false: no answer within the patience (and none is waited for again)
    long long bytes = 0;
    int error = 0;
    const std::uint8_t* data = nullptr;  // the bytes read, valid until the next read
  };

  explicit SourceReads(std::chrono::milliseconds patience = kSourcePatience) : patience_(patience) {}
  SourceReads(const SourceReads&) = delete;
  SourceReads& operator=(const SourceReads&) = delete;
  // Ends the thread; one still caught in a read that never returned is left
  // to the end of the process.
  ~SourceReads();

  Answer read(std::size_t length, Read read);
  std::chrono::milliseconds patience() const { return patience_; }
  // Whether a read was given up on (the source stopped answering).
  bool given_up() const { return given_up_; }

 private:
  struct State;
  std::chrono::milliseconds patience_;
  std::shared_ptr<State> state_;
  bool given_up_ = false;
};

}  // namespace kelvorn
