// SPDX-License-Identifier: GPL-3.0-or-later
// Running the standard checkers and readers from tests, and the facts a test
// needs to decide whether it can run here (root, loop devices, a tool).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvorn::test {

struct CommandResult {
  int exit_code = -1;  // -1 when the command could not be run
  std::string output;  // stdout and stderr together
};

// Runs argv[0] (looked up in PATH) with the arguments, no shell involved.
CommandResult run_command(const std::vector<std::string>& argv);

bool have_tool(const std::string& name);

// Sets an environment variable of this process; the empty text removes it.
void set_environment(const std::string& name, const std::string& value);
bool is_root();
bool have_loop_devices();

// Where udev's daemon runs: waits (bounded) until it has handled every event
// queued, such as its answer to a tool that opened a disk for writing and
// closed it (a re-read of the partition table, when nobody holds the disk's
// lock). Returns at once where no udev daemon runs.
void settle_udev();

// Whether something is mounted at the folder `dir` (from /proc/self/mountinfo).
bool mounted_at(const std::string& dir);

// A sparse file of the given size in the temp folder, removed on destruction.
class TempImage {
 public:
  explicit TempImage(std::uint64_t size_bytes, const std::string& name_hint = "disk");
  ~TempImage();
  TempImage(const TempImage&) = delete;
  TempImage& operator=(const TempImage&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A folder in the temp folder, removed with its contents on destruction.
class TempDir {
 public:
  explicit TempDir(const std::string& name_hint = "dir");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Attaches an image file to a free loop device (with partition scanning) and
// detaches it on destruction. device() ("/dev/loop3") and name() ("loop3",
// the kernel's name) are empty when attaching failed.
class LoopDevice {
 public:
  explicit LoopDevice(const std::string& image_path, std::uint32_t sector_size = 512);
  ~LoopDevice();
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;
  const std::string& device() const { return device_; }
  std::string name() const { return device_.substr(device_.rfind('/') + 1); }

 private:
  std::string device_;
};

}  // namespace kelvorn::test
