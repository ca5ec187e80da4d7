// What the benchmarks share: a host to run the format entries with, the time
// since a start, sparse image files and the bytes they hold on disk.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "job/format_host.h"

namespace kelvorn::bench {

// Asks nothing, allows every disk, and prints each message to `out` after `prefix`.
class PrintingHost : public FormatterHost {
 public:
  PrintingHost(std::FILE* out, const char* prefix) : out_(out), prefix_(prefix) {}
  void begin_wait_cursor() override {}
  void end_wait_cursor() override {}
  void show_message(const std::string& text, MessageIcon) override {
    std::fprintf(out_, "%smessage: %s\n", prefix_, text.c_str());
  }
  bool fixed_disks_allowed() const override { return true; }

 private:
  std::FILE* out_;
  const char* prefix_;
};

inline double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The bytes the file's blocks take: a sparse image grows by what is written.
inline std::uint64_t allocated_bytes(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_blocks) * 512 : 0;
}

// A new sparse file of `size` bytes in the temp folder, named
// kelvorn-bench-<name>-XXXXXX. Empty, with nothing left behind, on failure.
inline std::string sparse_temp_image(const char* name, std::uint64_t size) {
  std::string path =
      (std::filesystem::temp_directory_path() / ("kelvorn-bench-" + std::string(name) + "-XXXXXX")).string();
  const int fd = ::mkstemp(path.data());
  if (fd < 0) return {};
  const bool ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
  ::close(fd);
  if (!ok) ::unlink(path.c_str());
  return ok ? path : std::string();
}

}  // namespace kelvorn::bench
