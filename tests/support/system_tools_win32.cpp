// SPDX-License-Identifier: GPL-3.0-or-later
// The test helpers of system_tools.h, image_partitions.h and content_digest.h in a Windows
// build, where tests run under Wine: the Linux checkers, loop devices and root
// are not there, so the tests that need them skip, and temporary images are
// sparse files in the temp folder.
#include <windows.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>

#include "os/sparse_file.h"
#include "tests/support/content_digest.h"
#include "tests/support/image_partitions.h"
#include "tests/support/system_tools.h"

namespace kelvorn::test {

CommandResult run_command(const std::vector<std::string>&) { return {}; }

bool have_tool(const std::string&) { return false; }

void set_environment(const std::string& name, const std::string& value) {
  _putenv_s(name.c_str(), value.c_str());  // the empty text removes the variable
}

bool is_root() { return false; }

bool have_loop_devices() { return false; }

namespace {

std::filesystem::path unique_temp_path(const std::string& hint) {
  static std::atomic<unsigned> counter{0};
  auto base = std::filesystem::temp_directory_path();
  for (;;) {
    auto path = base / ("kelvorn-" + hint + "-" + std::to_string(GetCurrentProcessId()) + "-" +
                        std::to_string(counter++));
    if (!std::filesystem::exists(path)) return path;
  }
}

}  // namespace

TempImage::TempImage(std::uint64_t size_bytes, const std::string& name_hint)
    : path_(unique_temp_path(name_hint).string()) {
  if (const Outcome refused = create_sparse_file(path_, size_bytes)) throw std::runtime_error(refused->reason);
}

TempImage::~TempImage() { DeleteFileA(path_.c_str()); }

TempDir::TempDir(const std::string& name_hint) : path_(unique_temp_path(name_hint).string()) {
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

LoopDevice::LoopDevice(const std::string&, std::uint32_t) {}

LoopDevice::~LoopDevice() = default;

std::vector<DumpedPartition> sfdisk_partitions(const std::string&, std::uint32_t, std::string*) { return {}; }

bool extract_sparse_range(const std::string&, std::uint64_t, std::uint64_t, const std::string&) { return false; }

std::vector<CheckedPartition> check_partitions(const std::string&, std::uint32_t) { return {}; }

// The tests that compare digests need sfdisk as well, and skip.
std::string content_digest(const std::string&) { return "unreadable"; }

}  // namespace kelvorn::test
