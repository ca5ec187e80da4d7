// SPDX-License-Identifier: GPL-3.0-or-later
// What a USB stick's requests cost, as a model clock: a write rate, a read
// rate, a cost for every request and one more for a write that does not
// continue the write before it (the stick's controller opens another erase
// block). Requests are served one at a time, so the stick's time is the sum
// of its requests' costs. The clock only accounts; whoever serves the stick
// may sleep a fraction of that time as well.
//
// Shared by the FUSE disk server (a block device at a stick's speed) and the
// in-process stick device of the unit tests, so both count alike.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

namespace kelvorn::test {

struct StickCosts {
  double write_bytes_per_second = 0;  // 0: the model is off
  double read_bytes_per_second = 0;
  std::uint64_t request_ns = 0;       // every request
  std::uint64_t seek_ns = 0;          // a write that does not continue the one before
  bool on() const { return write_bytes_per_second > 0 && read_bytes_per_second > 0; }
};

// A typical USB 2 stick: 8 MB/s writes, 30 MB/s reads, 10 ms per non-sequential write.
inline StickCosts usb2_stick() { return {8e6, 30e6, 0, 10'000'000}; }
// A typical USB 3 stick: 40 MB/s writes, 150 MB/s reads, 3 ms per non-sequential write.
inline StickCosts usb3_stick() { return {40e6, 150e6, 0, 3'000'000}; }

// The preset of that name ("usb2", "usb3"); false for another name.
inline bool stick_preset(const std::string& name, StickCosts* out) {
  if (name != "usb2" && name != "usb3") return false;
  *out = name == "usb2" ? usb2_stick() : usb3_stick();
  return true;
}

// What the stick did: its time and its requests. Plain counters, so that the
// FUSE server can keep them in a file the test maps and reads while it runs.
struct StickFigures {
  std::uint64_t model_ns = 0;
  std::uint64_t reads = 0, writes = 0;
  std::uint64_t seeks = 0;  // writes that did not continue the one before
  std::uint64_t bytes_read = 0, bytes_written = 0;

  double seconds() const { return static_cast<double>(model_ns) / 1e9; }
  std::uint64_t requests() const { return reads + writes; }
  StickFigures since(const StickFigures& before) const {
    return {model_ns - before.model_ns, reads - before.reads,           writes - before.writes,
            seeks - before.seeks,       bytes_read - before.bytes_read, bytes_written - before.bytes_written};
  }
};

class StickClock {
 public:
  explicit StickClock(const StickCosts& costs) : costs_(costs) {}

  // Accounts one read or write of `length` bytes at `offset`; returns the
  // nanoseconds it cost and adds them and the request to `figures`.
  std::uint64_t account(StickFigures& figures, std::uint64_t offset, std::uint64_t length, bool writing) {
    const double rate = writing ? costs_.write_bytes_per_second : costs_.read_bytes_per_second;
    std::uint64_t ns = costs_.request_ns + static_cast<std::uint64_t>(static_cast<double>(length) * 1e9 / rate);
    if (writing) {
      if (offset != next_write_) ns += costs_.seek_ns, ++figures.seeks;
      next_write_ = offset + length;
      ++figures.writes, figures.bytes_written += length;
    } else {
      ++figures.reads, figures.bytes_read += length;
    }
    figures.model_ns += ns;
    return ns;
  }

 private:
  StickCosts costs_;
  std::uint64_t next_write_ = ~0ull;  // where a write continuing the last one starts
};

}  // namespace kelvorn::test
