// SPDX-License-Identifier: GPL-3.0-or-later
// The udisks2 provider against the real services, as users who are not root.
// udisks_stack.sh brings the services up, offers them a loop device over an
// image with a mounted partition, and runs these cases in the order written:
// the refusal first, while the disk is still as the script left it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "job/disk_list.h"
#include "os/linux/disk_enumeration.h"
#include "tests/support/image_partitions.h"
#include "tests/support/system_tools.h"

namespace kelvorn::test {
namespace {

struct Stack {
  std::string loop, image, bin, home, mount, user, other;
};

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The stack the script brought up; empty `loop` when these cases run without it.
Stack stack() {
  return {variable("KELVORN_UDISKS_STACK_LOOP"), variable("KELVORN_UDISKS_STACK_IMAGE"),
          variable("KELVORN_UDISKS_STACK_BIN"),  variable("KELVORN_UDISKS_STACK_HOME"),
          variable("KELVORN_UDISKS_STACK_MOUNT"), variable("KELVORN_UDISKS_STACK_USER"),
          variable("KELVORN_UDISKS_STACK_OTHER_USER")};
}

#define REQUIRE_STACK(s)                                                       \
  const Stack s = stack();                                                     \
  if (s.loop.empty()) GTEST_SKIP() << "runs under udisks_stack.sh (root, udisks2, polkit)"

// Runs one of the copied programs as `user`, with the seam that offers the loop device.
CommandResult as_user(const Stack& s, const std::string& user, const std::string& program,
                      const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
  std::vector<std::string> argv = {"runuser", "-u", user, "--", "env", "KELVORN_UDISKS_LOOPS=" + s.loop,
                                   "HOME=" + s.home, "XDG_CONFIG_HOME=" + s.home + "/" + user};
  argv.insert(argv.end(), env.begin(), env.end());
  argv.push_back(s.bin + "/" + program);
  argv.insert(argv.end(), args.begin(), args.end());
  return run_command(argv);
}

std::vector<std::string> format_args(const Stack& s, const std::string& user) {
  return {"format", "--device", "/dev/" + s.loop, "--all", "--partitions", "fat32:A,ext2:B,ext2:C", "--yes",
          "--settings", s.home + "/" + user + ".ini"};
}

std::string checksum(const std::string& path) { return run_command({"sha256sum", path}).output; }

// The loop disk's drive number: the same whoever runs the program.
int drive_number(const Stack& s) {
  std::vector<std::string> names = system_disk_names();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == s.loop) return static_cast<int>(i);
  }
  return -1;
}

void expect_formatted(const Stack& s, const std::vector<std::string>& labels) {
  std::vector<CheckedPartition> parts = check_partitions(s.image, 512);
  ASSERT_EQ(parts.size(), labels.size());
  for (std::size_t k = 0; k < parts.size(); ++k) {
    EXPECT_EQ(parts[k].checker_exit, 0) << parts[k].checker_output;
    EXPECT_EQ(parts[k].label, labels[k]);
  }
}

TEST(UdisksStack, AUserOutsideTheRuleIsNotAuthorizedAndNothingIsWritten) {
  REQUIRE_STACK(s);
  const std::string before = checksum(s.image);
  ASSERT_TRUE(mounted_at(s.mount));
  CommandResult run = as_user(s, s.other, "kelvorn-cli", format_args(s, s.other));
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_NE(run.output.find("can't open device\n/dev/" + s.loop + ": not authorized"), std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("successfully"), std::string::npos) << run.output;
  EXPECT_EQ(checksum(s.image), before);
  EXPECT_TRUE(mounted_at(s.mount)) << "the refused run unmounted the disk's filesystem";
}

TEST(UdisksStack, TheDesktopProgramShowsTheRefusedUserWhy) {
  REQUIRE_STACK(s);
  if (access((s.bin + "/test_app").c_str(), X_OK) != 0) GTEST_SKIP() << "the desktop program's tests are not built";
  const std::string before = checksum(s.image);
  CommandResult run = as_user(s, s.other, "test_app", {"--gtest_filter=UdisksDesktop.ARefusedUserSeesTheReason"},
                              {"QT_QPA_PLATFORM=offscreen", "KELVORN_UDISKS_DESKTOP_DRIVE=" + std::to_string(drive_number(s)),
                               "KELVORN_UDISKS_DESKTOP_REFUSED=/dev/" + s.loop});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
  EXPECT_EQ(checksum(s.image), before);
}

TEST(UdisksStack, ListShowsTheLoopDiskOnlyThroughTheSeam) {
  REQUIRE_STACK(s);
  int drive = drive_number(s);
  ASSERT_GE(drive, 0);
  CommandResult run = as_user(s, s.user, "kelvorn-cli", {"list", "--all"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  // The disk's text names its device, and says it is fixed, as every disk's text does.
  EXPECT_NE(run.output.find(disk_list_text(drive, 256ull << 20) + " - /dev/" + s.loop + ", fixed\n"),
            std::string::npos)
      << run.output;
  // Loop devices have no drive: without the seam the service offers nothing here.
  run = as_user(s, s.user, "kelvorn-cli", {"list", "--all"}, {"KELVORN_UDISKS_LOOPS="});
  EXPECT_EQ(run.output.find(disk_list_text(drive, 256ull << 20)), std::string::npos) << run.output;
}

TEST(UdisksStack, WithoutTheServiceTheListSaysWhatToDo) {
  REQUIRE_STACK(s);
  CommandResult run = as_user(s, s.user, "kelvorn-cli", {"list", "--all"},
                              {"DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/kelvorn-bus"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output, "Run as administrator, or start the udisks2 service, to see disks\n");
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(UdisksStack, FormatsWithTheMountedPartitionUnmountedFirst) {
  REQUIRE_STACK(s);
  ASSERT_TRUE(mounted_at(s.mount));
  auto start = std::chrono::steady_clock::now();
  CommandResult run = as_user(s, s.user, "kelvorn-cli", format_args(s, s.user));
  const double through_service = seconds_since(start);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("USB Stick successfully formatted\n"), std::string::npos) << run.output;
  EXPECT_FALSE(mounted_at(s.mount)) << "the filesystem was not unmounted";
  expect_formatted(s, {"A", "B", "C"});

  // The same run as root, opening the disk directly: the service's way may
  // cost its calls, not the minutes of a re-read that waits for the run's lock.
  std::vector<std::string> direct = {s.bin + "/kelvorn-cli"};
  for (const std::string& arg : format_args(s, s.user)) direct.push_back(arg);
  start = std::chrono::steady_clock::now();
  run = run_command(direct);
  const double as_root = seconds_since(start);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  // A figure to read, not a verdict: the time is the machine's as much as ours.
  std::printf("three partitions through udisks2: %.2f s; as root: %.2f s\n", through_service, as_root);
}

TEST(UdisksStack, AGptThroughTheServiceIsSeenByTheKernel) {
  REQUIRE_STACK(s);
  std::vector<std::string> args = format_args(s, s.user);
  args.insert(args.end(), {"--table", "gpt"});
  const CommandResult run = as_user(s, s.user, "kelvorn-cli", args);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("USB Stick successfully formatted\n"), std::string::npos) << run.output;
  std::string dump;
  sfdisk_partitions(s.image, 512, &dump);
  EXPECT_NE(dump.find("label: gpt"), std::string::npos) << dump;
  for (int k = 1; k <= 3; ++k) {
    const std::string sys = "/sys/block/" + s.loop + "/" + s.loop + "p" + std::to_string(k);
    EXPECT_TRUE(std::filesystem::exists(sys)) << sys << " is missing after the service's re-read";
  }
  expect_formatted(s, {"A", "B", "C"});
}

TEST(UdisksStack, TheDesktopProgramFormatsTheLoopDisk) {
  REQUIRE_STACK(s);
  if (access((s.bin + "/test_app").c_str(), X_OK) != 0) GTEST_SKIP() << "the desktop program's tests are not built";
  int drive = drive_number(s);
  ASSERT_GE(drive, 0);
  CommandResult run = as_user(s, s.user, "test_app", {"--gtest_filter=UdisksDesktop.FormatsTheOfferedDiskThroughTheService"},
                              {"QT_QPA_PLATFORM=offscreen", "KELVORN_UDISKS_DESKTOP_DRIVE=" + std::to_string(drive)});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("SKIPPED"), std::string::npos) << run.output;
  expect_formatted(s, {"DESK1", "DESK2"});
}

}  // namespace
}  // namespace kelvorn::test
