// SPDX-License-Identifier: GPL-3.0-or-later
// A test disk served by FUSE: MOUNTPOINT/disk claims CLAIMED bytes but keeps
// only as many as the sparse BACKING file holds. Past that real size, writes
// wrap onto the start (offset modulo the real size) or are dropped (and read
// as zeros). Attached to a loop device, it makes a block device that lies
// about its size, as counterfeit sticks do.
//
//   kelvorn-test-fuse-disk MOUNTPOINT CLAIMED BACKING wrap|drop [NAME=VALUE ...]
//
// What else the stick does, one NAME=VALUE each:
//   vanish-after=BYTES  the server ends at once (the stick is pulled) when the
//                       bytes written reach that count; the kernel then fails
//                       every request to the file.
//   cache=BYTES         a controller cache: the last BYTES written (in 512-byte
//                       units, in the order first written) are kept in memory
//                       and reads of them are answered from there, whatever
//                       the medium kept; writes go on to the medium as well.
//                       The cache sits behind the wrap: two offsets that
//                       share a place of the medium share a cache entry;
//                       dropped writes are cached by their own offset.
//   stick=usb2|usb3     a stick's speed (see stick_model.h): the preset's
//                       costs, which the options below then change.
//   write-rate=, read-rate=   bytes per second
//   request-us=, seek-us=     microseconds per request, and more for a write
//                       that does not continue the write before it
//   sleep=PERMILLE      sleeps that many thousandths of each request's model
//                       time for real (0, the default: the time is only counted)
//   old-data=1          a stick full of old data: every 512-byte unit of the
//                       medium not written since the server started reads as
//                       a pattern of non-zero bytes (whatever the backing file
//                       holds there)
//   trace=PATH          appends a line per request to that file: r or w, the
//                       offset and the length in bytes
//   report=PATH         keeps the model time and the request counts (a
//                       StickFigures) in that file, updated with every request
// The server has no zeroing request (no fallocate), so a loop device over it
// writes its zeros as data; it serves one request at a time.
// SIGUSR1 makes every later request fail with EIO.
#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "tests/support/stick_model.h"

namespace {

using kelvorn::test::StickClock;
using kelvorn::test::StickCosts;
using kelvorn::test::StickFigures;

// The controller's cache: a ring of 512-byte units, the oldest one reused
// when a unit not yet cached is written.
class WriteCache {
 public:
  static constexpr std::uint64_t kUnit = 512;

  void resize(std::uint64_t bytes) {
    slots_.assign(bytes / kUnit, kEmpty);
    data_.assign(slots_.size() * kUnit, 0);
  }
  bool empty() const { return slots_.empty(); }

  // Keeps what is written at `offset` (whole units).
  void note_write(const char* buffer, std::uint64_t offset, std::uint64_t length) {
    for (std::uint64_t unit = offset / kUnit; unit * kUnit < offset + length; ++unit) {
      char* kept = slot_for(unit);
      const std::uint64_t from = std::max(offset, unit * kUnit), to = std::min(offset + length, (unit + 1) * kUnit);
      std::memcpy(kept + (from - unit * kUnit), buffer + (from - offset), to - from);
    }
  }
  // Puts the cached units of [offset, offset + length) over what the medium read.
  void answer_read(char* buffer, std::uint64_t offset, std::uint64_t length) const {
    if (empty()) return;
    for (std::uint64_t unit = offset / kUnit; unit * kUnit < offset + length; ++unit) {
      const auto found = index_.find(unit);
      if (found == index_.end()) continue;
      const std::uint64_t from = std::max(offset, unit * kUnit), to = std::min(offset + length, (unit + 1) * kUnit);
      std::memcpy(buffer + (from - offset), &data_[found->second * kUnit + (from - unit * kUnit)], to - from);
    }
  }

 private:
  static constexpr std::uint64_t kEmpty = ~0ull;

  char* slot_for(std::uint64_t unit) {
    auto found = index_.find(unit);
    if (found == index_.end()) {
      const std::size_t slot = next_;
      next_ = (next_ + 1) % slots_.size();
      if (slots_[slot] != kEmpty) index_.erase(slots_[slot]);
      slots_[slot] = unit;
      found = index_.emplace(unit, slot).first;
    }
    return &data_[found->second * kUnit];
  }

  std::vector<std::uint64_t> slots_;  // the unit each slot holds, or kEmpty
  std::vector<char> data_;
  std::unordered_map<std::uint64_t, std::size_t> index_;  // unit -> slot
  std::size_t next_ = 0;
};

// Which 512-byte units of the medium were written, for a stick whose other
// units read as old data.
class OldData {
 public:
  static constexpr std::uint64_t kUnit = 512;

  void cover(std::uint64_t real) { written_.assign((real / kUnit + 64) / 64, 0); }
  bool on() const { return !written_.empty(); }

  void note_write(std::uint64_t at, std::uint64_t length) {
    for (std::uint64_t unit = at / kUnit; on() && unit * kUnit < at + length; ++unit) {
      written_[unit / 64] |= 1ull << (unit % 64);
    }
  }
  // Puts the old data over the units of [at, at + length) never written.
  void answer_read(char* buffer, std::uint64_t at, std::uint64_t length) const {
    for (std::uint64_t unit = at / kUnit; on() && unit * kUnit < at + length; ++unit) {
      if (written_[unit / 64] >> (unit % 64) & 1) continue;
      const std::uint64_t from = std::max(at, unit * kUnit), to = std::min(at + length, (unit + 1) * kUnit);
      for (std::uint64_t k = from; k < to; ++k) buffer[k - at] = static_cast<char>(0x80 | ((k * 37 + unit) & 0x7f));
    }
  }

 private:
  std::vector<std::uint64_t> written_;
};

struct Disk {
  std::uint64_t claimed = 0, real = 0;
  int backing = -1;
  bool wrap = true;
  std::uint64_t vanish_after = 0;  // 0: never
  std::uint64_t written = 0;
  WriteCache cache;
  OldData old_data;
  bool old_data_asked = false;
  StickCosts costs;
  std::uint64_t sleep_permille = 0;
  std::string report_path;
  std::FILE* trace = nullptr;
  StickClock clock{StickCosts{}};
  StickFigures* figures = nullptr;  // mapped from the report file, or `own_figures`
  StickFigures own_figures;
};

// Counts a request on the stick's clock and sleeps the asked share of it.
void stick_request(Disk& d, std::uint64_t offset, std::uint64_t length, bool writing) {
  if (d.trace) {
    std::fprintf(d.trace, "%c %llu %llu\n", writing ? 'w' : 'r', static_cast<unsigned long long>(offset),
                 static_cast<unsigned long long>(length));
    std::fflush(d.trace);
  }
  if (!d.costs.on()) return;
  const std::uint64_t ns = d.clock.account(*d.figures, offset, length, writing);
  if (d.sleep_permille == 0) return;
  const std::uint64_t nap = ns * d.sleep_permille / 1000;
  const timespec wait{static_cast<time_t>(nap / 1'000'000'000), static_cast<long>(nap % 1'000'000'000)};
  nanosleep(&wait, nullptr);
}

// Maps the report file's figures, so that the test reads them while the stick runs.
bool map_report(Disk& d) {
  d.figures = &d.own_figures;
  if (d.report_path.empty()) return true;
  const int fd = ::open(d.report_path.c_str(), O_CREAT | O_RDWR | O_TRUNC, 0644);
  if (fd < 0 || ftruncate(fd, sizeof(StickFigures)) != 0) return false;
  void* mapped = mmap(nullptr, sizeof(StickFigures), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  if (mapped == MAP_FAILED) return false;
  d.figures = new (mapped) StickFigures{};
  return true;
}

volatile sig_atomic_t failing = 0;  // set by SIGUSR1

Disk& disk() { return *static_cast<Disk*>(fuse_get_context()->private_data); }

constexpr const char* kFile = "/disk";

int get_attributes(const char* path, struct stat* st, fuse_file_info*) {
  std::memset(st, 0, sizeof *st);
  if (std::strcmp(path, "/") == 0) {
    st->st_mode = S_IFDIR | 0755;
    st->st_nlink = 2;
    return 0;
  }
  if (std::strcmp(path, kFile) != 0) return -ENOENT;
  st->st_mode = S_IFREG | 0644;
  st->st_nlink = 1;
  st->st_size = static_cast<off_t>(disk().claimed);
  return 0;
}

int list(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags) {
  if (std::strcmp(path, "/") != 0) return -ENOENT;
  fill(buffer, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  fill(buffer, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  fill(buffer, kFile + 1, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  return 0;
}

int open_file(const char* path, fuse_file_info* fi) {
  if (std::strcmp(path, kFile) != 0) return -ENOENT;
  fi->direct_io = 1;  // every transfer reaches the server
  return 0;
}

// Where the byte at `offset` lives in the backing file, and how many bytes
// from there on map contiguously; *kept false where writes are dropped.
std::uint64_t map_span(const Disk& d, std::uint64_t offset, std::uint64_t length, std::uint64_t* at, bool* kept) {
  if (offset < d.real) {
    *at = offset, *kept = true;
    return std::min(length, d.real - offset);
  }
  *at = offset % d.real;
  *kept = d.wrap;
  return std::min(length, d.real - *at);
}

// Moves [start, start + length) between `buffer` and the stick: the cache
// first, keyed by where each byte lives (its place on the medium, or its
// claimed offset where writes are dropped), then the medium.
int stick_transfer(Disk& d, char* buffer, std::uint64_t start, std::uint64_t length, bool writing) {
  for (std::uint64_t done = 0; done < length;) {
    std::uint64_t at = 0;
    bool kept = false;
    const std::uint64_t span = map_span(d, start + done, length - done, &at, &kept);
    const std::uint64_t cached_at = kept ? at : start + done;  // dropped: above every place of the medium
    ssize_t moved = static_cast<ssize_t>(span);
    if (writing && !d.cache.empty()) d.cache.note_write(buffer + done, cached_at, span);
    if (writing && kept) {
      moved = pwrite(d.backing, buffer + done, span, static_cast<off_t>(at));
      d.old_data.note_write(at, span);
    } else if (!writing && kept) {
      moved = pread(d.backing, buffer + done, span, static_cast<off_t>(at));
      if (moved >= 0 && static_cast<std::uint64_t>(moved) < span) std::memset(buffer + done + moved, 0, span - moved);
      if (moved >= 0) moved = static_cast<ssize_t>(span);
      d.old_data.answer_read(buffer + done, at, span);
    } else if (!writing) {
      std::memset(buffer + done, 0, span);
    }
    if (moved < 0) return -errno;
    if (!writing) d.cache.answer_read(buffer + done, cached_at, span);
    done += span;
  }
  return 0;
}

int transfer(char* buffer, std::size_t size, off_t offset, bool writing) {
  Disk& d = disk();
  if (failing) return -EIO;
  const std::uint64_t start = static_cast<std::uint64_t>(offset);
  if (start >= d.claimed) return 0;
  const std::uint64_t length = std::min<std::uint64_t>(size, d.claimed - start);
  // The loop device sends whole sectors; the cache keeps whole units.
  if (!d.cache.empty() && (start % WriteCache::kUnit != 0 || length % WriteCache::kUnit != 0)) return -EINVAL;
  if (writing && d.vanish_after != 0 && d.written + length >= d.vanish_after) _exit(0);  // pulled out
  if (int failed = stick_transfer(d, buffer, start, length, writing)) return failed;
  stick_request(d, start, length, writing);
  if (writing) d.written += length;
  return static_cast<int>(length);
}

int read_file(const char*, char* buffer, std::size_t size, off_t offset, fuse_file_info*) {
  return transfer(buffer, size, offset, false);
}

int write_file(const char*, const char* buffer, std::size_t size, off_t offset, fuse_file_info*) {
  return transfer(const_cast<char*>(buffer), size, offset, true);
}

int sync_file(const char*, int, fuse_file_info*) { return failing ? -EIO : 0; }
int flush_file(const char*, fuse_file_info*) { return failing ? -EIO : 0; }
int truncate_file(const char*, off_t, fuse_file_info*) { return 0; }

// The NAME=VALUE options after the kind; false for one it does not know.
bool read_options(int count, char** options, Disk* d) {
  for (int k = 0; k < count; ++k) {
    const std::string option = options[k];
    const std::size_t equals = option.find('=');
    if (equals == std::string::npos) return false;
    const std::string name = option.substr(0, equals), text = option.substr(equals + 1);
    const std::uint64_t value = std::strtoull(text.c_str(), nullptr, 10);
    if (name == "vanish-after") {
      d->vanish_after = value;
    } else if (name == "cache") {
      d->cache.resize(value);
    } else if (name == "stick") {
      if (!kelvorn::test::stick_preset(text, &d->costs)) return false;
    } else if (name == "write-rate") {
      d->costs.write_bytes_per_second = static_cast<double>(value);
    } else if (name == "read-rate") {
      d->costs.read_bytes_per_second = static_cast<double>(value);
    } else if (name == "request-us") {
      d->costs.request_ns = value * 1000;
    } else if (name == "seek-us") {
      d->costs.seek_ns = value * 1000;
    } else if (name == "sleep") {
      d->sleep_permille = value;
    } else if (name == "old-data") {
      d->old_data_asked = value != 0;
    } else if (name == "trace") {
      d->trace = std::fopen(text.c_str(), "a");
      if (!d->trace) return false;
    } else if (name == "report") {
      d->report_path = text;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  static Disk d;
  if (argc < 5 || !read_options(argc - 5, argv + 5, &d)) {
    std::fprintf(stderr, "usage: %s MOUNTPOINT CLAIMED BACKING wrap|drop [NAME=VALUE ...]\n", argv[0]);
    return 2;
  }
  d.clock = StickClock(d.costs);
  if (!map_report(d)) {
    std::perror(d.report_path.c_str());
    return 1;
  }
  d.claimed = std::strtoull(argv[2], nullptr, 10);
  d.backing = ::open(argv[3], O_RDWR);
  d.wrap = std::strcmp(argv[4], "wrap") == 0;
  struct stat st {};
  if (d.backing < 0 || fstat(d.backing, &st) != 0 || st.st_size <= 0) {
    std::perror(argv[3]);
    return 1;
  }
  d.real = static_cast<std::uint64_t>(st.st_size);
  if (d.old_data_asked) d.old_data.cover(d.real);
  signal(SIGUSR1, [](int) { failing = 1; });

  fuse_operations ops{};
  ops.getattr = get_attributes;
  ops.readdir = list;
  ops.open = open_file;
  ops.read = read_file;
  ops.write = write_file;
  ops.fsync = sync_file;
  ops.flush = flush_file;
  ops.truncate = truncate_file;
  std::string self = argv[0];
  char* fuse_argv[] = {self.data(), const_cast<char*>("-f"), const_cast<char*>("-s"), const_cast<char*>("-o"),
                       const_cast<char*>("fsname=kelvorn-test-disk"), argv[1], nullptr};
  return fuse_main(6, fuse_argv, &ops, &d);
}
