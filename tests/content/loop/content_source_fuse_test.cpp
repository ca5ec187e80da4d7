// SPDX-License-Identifier: GPL-3.0-or-later
// A source folder on a FUSE file system whose one bad file fails its reads
// or never answers them: the run ends with the path and the reason within
// 30 seconds, never with success, saying that the stick is half-written and
// the folder is to be looked at, and the partition it stopped in is one the
// checkers reject or one whose every listed file holds its source's bytes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/cli/image_checks.h"
#include "tests/support/system_tools.h"

namespace kelvorn {
namespace {

const char* const kNames[] = {"a.txt", "b.bin", "c0.txt", "c1.txt", "c2.txt", "c3.txt", "c4.txt"};

// The bytes the server gives for a good file.
std::string served_bytes(const std::string& name) {
  std::string bytes(1000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(name[0] + i % 251);
  return bytes;
}

// The FUSE test server's folder, mounted while this lives.
class FuseSource {
 public:
  explicit FuseSource(const std::string& mode) : dir_("fusesource"), mount_(dir_.path() + "/mnt") {
    const std::string server = KELVORN_TEST_FUSE_SOURCE_SERVER;
    if (!test::is_root() || ::access("/dev/fuse", R_OK | W_OK) != 0 || server.empty()) {
      unavailable_ = "needs root, /dev/fuse and the FUSE test server (libfuse3)";
      return;
    }
    std::filesystem::create_directories(mount_);
    server_ = fork();
    if (server_ == 0) {
      const int log = ::open((dir_.path() + "/server.log").c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
      if (log >= 0) dup2(log, 1), dup2(log, 2);
      execl(server.c_str(), server.c_str(), mount_.c_str(), mode.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    struct stat st {};
    for (int k = 0; k < 500 && ::stat((mount_ + "/a.txt").c_str(), &st) != 0; ++k) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (st.st_size == 0) unavailable_ = "the FUSE test server did not start";
  }
  ~FuseSource() {
    if (server_ > 0) {
      kill(server_, SIGKILL);  // a read it never answers ends with the connection
      waitpid(server_, nullptr, 0);
    }
    if (test::mounted_at(mount_)) test::run_command({"umount", "-l", mount_});
  }
  const std::string& unavailable() const { return unavailable_; }
  const std::string& folder() const { return mount_; }

 private:
  test::TempDir dir_;
  std::string mount_;
  pid_t server_ = -1;
  std::string unavailable_;
};

TEST(ContentSourceFailures, AFailingOrSilentSourceEndsTheRunWithItsPathInTime) {
  if (!test::have_image_checkers() || !test::have_tool("mtype") || !test::have_tool("debugfs")) {
    GTEST_SKIP() << "sfdisk, fsck.fat, e2fsck, blkid, mtools or debugfs missing";
  }
  struct Case {
    const char* mode;  // of the server
    std::string type;
  };
  const Case cases[] = {{"eio", "fat32"}, {"eio", "ext2"}, {"hang", "fat32"}, {"hang", "ext2"}};
  for (const auto& [mode, type] : cases) {
    SCOPED_TRACE(std::string(mode) + ", " + type);
    FuseSource source(mode);
    if (!source.unavailable().empty()) GTEST_SKIP() << source.unavailable();
    test::TempDir work("failing");
    // The disk first holds the same names with other bytes, as a stick formatted before does.
    const std::string before = work.path() + "/before", image = work.path() + "/stick.img";
    std::filesystem::create_directories(before);
    for (const char* name : kNames) std::ofstream(before + "/" + name) << std::string(1000, 'X');
    const std::vector<std::string> args = {"format", "--image", image, "--size", "100M", "--settings",
                                           image + ".ini", "--partitions", type + ":DATA", "--yes", "--content"};
    std::vector<std::string> first = args, second = args;
    first.push_back("1=" + before);
    ASSERT_EQ(test::run_cli(first).status, 0);
    second.push_back("1=" + source.folder());
    const auto start = std::chrono::steady_clock::now();
    const test::CliRun run = test::run_cli(second);
    const auto took = std::chrono::steady_clock::now() - start;

    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_LT(took, std::chrono::seconds(30));
    const std::string reason = std::string(mode) == "eio"
                                   ? ": Input/output error"
                                   : ": no answer from the file's file system within 15 seconds";
    EXPECT_NE(run.err.find(source.folder() + "/b.bin" + reason), std::string::npos) << run.err;
    // The user reads that the stick is half-written, and that the folder is to be looked at too.
    const std::string title = "Partition 1 " + std::string(type == "fat32" ? "FAT32" : "ext2") + " (DATA)";
    EXPECT_NE(run.err.find(title + " could not be written: the stick is now half-written.\n"
                                   "Check the stick and the folder it is filled from, then format the stick again.\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("successfully"), std::string::npos) << run.err;
    const std::vector<test::CheckedPartition> parts = test::check_partitions(image, 512);
    ASSERT_EQ(parts.size(), 1u);
    if (parts[0].checker_exit == 0) {
      for (const char* name : kNames) {
        const std::optional<std::string> bytes = test::image_file(image, type, name);
        if (bytes) {
          EXPECT_EQ(*bytes, served_bytes(name)) << name << " is listed with other bytes";
        }
      }
    }
  }
}

}  // namespace
}  // namespace kelvorn
