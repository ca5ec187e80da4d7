// SPDX-License-Identifier: GPL-3.0-or-later
// Folders a partition cannot take are refused before anything is written: the
// message says why, and the image's checksum is what it was.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "fat32/format_fat32.h"
#include "content/source_tree.h"
#include "tests/cli/image_checks.h"
#include "tests/content/test_tree.h"
#include "tests/support/system_tools.h"

namespace kelvorn {
namespace {

// 209715200 bytes, shared by the FAT32 and the ext2 partition. The room figures expected in
// kRefusals (92.63 MB and 91.15 MB) hold for this size, so a change here means new figures there.
constexpr std::uint64_t kImageBytes = std::uint64_t{200} << 20;

// Writes four bytes and then stretches the file to `size`, so that a file of gigabytes takes next
// to no disk space and the rest reads as zeros. O_TRUNC makes a second call on the same path start
// afresh.
void sparse_file(const std::string& path, std::uint64_t size) {
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  (void)!::pwrite(fd, "data", 4, 0);
  (void)!::ftruncate(fd, static_cast<off_t>(size));
  ::close(fd);
}

// sha256sum prints 64 hex digits and then the file name; only the digits are kept.
std::string checksum(const std::string& path) { return test::run_command({"sha256sum", path}).output.substr(0, 64); }

struct RefusalCase {
  // Also becomes the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  // Fills the folder (SRC) given to partition `slot`; returns that folder's path.
  std::function<std::string(const std::string& src)> setup;
  // 1 is the FAT32 partition and 2 the ext2 one, in the order of --partitions in NothingWritten.
  int slot;
  const char* message;  // a part of the message, SRC standing for the folder
  bool as_nobody = false;  // the format runs as user nobody (root reads every file)
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name where it would
// otherwise dump the struct's bytes.
void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

// Replaces the first SRC only, which is enough for messages that name the folder once; a text
// without SRC comes back unchanged.
std::string replace_src(std::string text, const std::string& src) {
  const std::size_t at = text.find("SRC");
  return at == std::string::npos ? text : text.replace(at, 3, src);
}

// The format run as user nobody in a child process, when this is root: the
// child reports its run back through a pipe (status, then stderr).
test::CliRun run_as_nobody(const std::vector<std::string>& args) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    // The group goes first: after setuid the process no longer has the right to change it. A
    // failure ends the child with nothing written, which the parent sees as an empty report.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    const test::CliRun run = test::run_cli(args);
    // The status stands alone on the first line; stderr and stdout follow as one text, and the
    // parent puts both into run.err.
    const std::string report = std::to_string(run.status) + "\n" + run.err + run.out;
    (void)!::write(pipe_fds[1], report.data(), report.size());
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string report;
  char buffer[4096];
  // Reads until end of file, which comes only once every write end is closed, hence the parent's
  // own close beforehand. Reading must also precede waitpid: a child whose report overfills the
  // pipe would block in write while the parent waited for it to exit.
  for (ssize_t got; (got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, got);
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  test::CliRun run;
  if (report.empty()) return run;
  // stoi stops at the newline, so "1\nFiles for..." gives status 1, and the text after that
  // newline becomes err.
  run.status = std::stoi(report);
  run.err = report.substr(report.find('\n') + 1);
  return run;
}

class ContentRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ContentRefusal, NothingWritten) {
  const RefusalCase& c = GetParam();
  if (!test::have_tool("sha256sum")) GTEST_SKIP() << "sha256sum missing";
  test::TempDir work("refusal");
  const std::string src = work.path() + "/src";
  std::filesystem::create_directory(src);
  std::ofstream(src + "/fine.txt") << "fine\n";
  // Not always src itself: MissingFolder returns a path below it that was never created.
  const std::string folder = c.setup(src);
  test::TempImage image(kImageBytes, "refusal");
  {
    // Opening with both in and out keeps the image's length and contents; out alone would cut it
    // to zero bytes.
    std::ofstream marks(image.path(), std::ios::in | std::ios::out | std::ios::binary);
    // Marks at the start, at 1 MiB, in the middle and in the last sector, so that the image isn't
    // blank and overwriting a mark, even with zeros, changes the checksum. The text is 16 bytes
    // long, so the last mark doesn't lengthen the image.
    for (std::uint64_t at : {std::uint64_t{0}, std::uint64_t{1} << 20, kImageBytes / 2, kImageBytes - 512}) {
      marks.seekp(static_cast<std::streamoff>(at));
      marks << "earlier contents";
    }
  }
  // Taken after the block above has closed the stream, as its buffered marks must be in the file
  // by then.
  const std::string before = checksum(image.path());
  const std::vector<std::string> args = {"format", "--image", image.path(), "--settings", work.path() + "/kelvorn.ini",
                                         "--partitions", "fat32:DATA,ext2:ROOT", "--content",
                                         std::to_string(c.slot) + "=" + folder, "--yes"};
  // Without root the file of mode 0 is already unreadable to this user, and the case runs
  // directly.
  const bool switch_user = c.as_nobody && test::is_root();
  if (switch_user) {
    // Nobody must be able to enter the folders, write the settings and open the image, so that the
    // refusal comes from the locked file and not from one of these.
    for (const std::string& path : {work.path(), src, image.path()}) ::chmod(path.c_str(), 0777);
  }
  const test::CliRun run = switch_user ? run_as_nobody(args) : test::run_cli(args);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find(replace_src(c.message, src)), std::string::npos) << run.err;
  EXPECT_EQ(run.out.find("successfully"), std::string::npos);
  EXPECT_EQ(checksum(image.path()), before);
}

// Each size case exceeds its limit for a different reason. FAT32 stores holes as clusters, so a
// sparse 150 MiB file is enough there. The 4 GiB file is one byte above the largest FAT32 size,
// 4294967295.
const RefusalCase kRefusals[] = {
    {"TreeTooBigForItsPartition", [](const std::string& src) { sparse_file(src + "/big", 150ull << 20); return src; },
     1, "Files for Partition 1 need 150.01 MB, it holds 92.63 MB"},
    {"TreeTooBigForExt2", [](const std::string& src) {
       // Real data blocks: ext2 keeps holes, so the file must hold data.
       std::ofstream out(src + "/full", std::ios::binary);
       const std::string chunk(1 << 20, 'x');
       // 110 chunks of 1 MiB make 115343360 bytes, above the 91.15 MB of room even before ext2's
       // own blocks for the file are counted.
       for (int i = 0; i < 110; ++i) out << chunk;
       return src;
     },
     2, "Files for Partition 2 need 110.13 MB, it holds 91.15 MB"},
    {"FatNameWithColon", [](const std::string& src) { std::ofstream(src + "/a:b") << "x"; return src; }, 1,
     "Files for Partition 1: SRC/a:b: FAT32 can't hold this name (contains ':')"},
    {"FatNameEndingWithDot", [](const std::string& src) { std::ofstream(src + "/name.") << "x"; return src; }, 1,
     "SRC/name.: FAT32 can't hold this name (ends with a dot)"},
    {"FileOf4GiBForFat32", [](const std::string& src) { sparse_file(src + "/huge", 4ull << 30); return src; }, 1,
     "too big for FAT32: SRC/huge (4294967296 bytes)"},
    {"MissingFolder", [](const std::string& src) { return src + "/missing"; }, 2,
     "Files for Partition 2: SRC/missing: no such folder"},
    {"LostFoundInExt2Root", [](const std::string& src) {
       std::filesystem::create_directory(src + "/lost+found");
       return src;
     },
     2, "SRC/lost+found: the file system keeps its own lost+found there"},
    {"UnreadableFile", [](const std::string& src) {
       std::ofstream(src + "/locked") << "x";
       ::chmod((src + "/locked").c_str(), 0);
       return src;
     },
     2, "Files for Partition 2: SRC/locked: Permission denied", true},
};

INSTANTIATE_TEST_SUITE_P(Folders, ContentRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// A tree that fills a FAT32 partition's clusters exactly is taken; one byte
// more (one cluster) is refused with figures that differ: the need rounded up
// to a hundredth of a megabyte, the room down.
TEST(ContentRefusalRoom, ExactFitTakenOneByteOverRefusedWithFiguresThatDiffer) {
  test::TempDir work("room");
  test::TempImage image(kImageBytes, "room");
  const std::string src = work.path() + "/src";
  std::filesystem::create_directory(src);
  const std::vector<std::string> args = {"format", "--image", image.path(), "--settings", work.path() + "/kelvorn.ini",
                                         "--partitions", "fat32:DATA,ext2:ROOT", "--content", "1=" + src, "--yes"};
  // This first format also writes the partition table from which the sizes below are read.
  ASSERT_EQ(test::run_cli(args).status, 0) << "the empty folder";
  const std::vector<test::DumpedPartition> parts = test::sfdisk_partitions(image.path(), 512);
  ASSERT_EQ(parts.size(), 2u);
  FatGeometry fat;
  ASSERT_FALSE(fat_compute_geometry(parts[0].size * 512, test::image_geometry().Geometry, &fat));
  SourceTree empty;
  std::string message;
  ASSERT_TRUE(scan_source_tree(src, {}, &empty, &message)) << message;
  const FatContentRoom room = fat_content_room(fat, empty);  // the root folder's cluster

  // needed_bytes already counts the root folder's cluster, so the file gets all the clusters that
  // are left.
  sparse_file(src + "/fill", room.room_bytes - room.needed_bytes);
  const test::CliRun fits = test::run_cli(args);
  EXPECT_EQ(fits.status, 0) << fits.err;
  sparse_file(src + "/fill", room.room_bytes - room.needed_bytes + 1);
  const test::CliRun over = test::run_cli(args);
  EXPECT_EQ(over.status, 1);
  const auto hundredths = [](std::uint64_t bytes, bool up) {
    // Works in hundredths of 2^20 bytes. For 1048577 bytes, rounding up gives 101, printed as 1.01
    // MB, and rounding down gives 100, printed as 1.00 MB.
    const std::uint64_t t = (bytes * 100 + (up ? (1u << 20) - 1 : 0)) >> 20;
    const std::string part = std::to_string(t % 100);
    return std::to_string(t / 100) + "." + (part.size() < 2 ? "0" : "") + part + " MB";
  };
  const std::uint64_t cluster = static_cast<std::uint64_t>(fat.bytes_per_sector) * fat.sectors_per_cluster;
  // The extra byte occupies a whole cluster, so the need is the room plus one cluster. Rounding up
  // the larger figure and rounding down the smaller keeps them apart however small the cluster is.
  const std::string need = hundredths(room.room_bytes + cluster, true), holds = hundredths(room.room_bytes, false);
  EXPECT_NE(need, holds);
  EXPECT_NE(over.err.find("Files for Partition 1 need " + need + ", it holds " + holds), std::string::npos)
      << over.err;
}

// A folder stored with the plan that is gone by the time of the format is
// named before the warning, not skipped.
TEST(ContentRefusalStored, StoredFolderThatNoLongerExists) {
  test::TempDir work("stored");
  const std::string settings = work.path() + "/kelvorn.ini";
  const std::string folder = work.path() + "/files";
  std::filesystem::create_directory(folder);
  const test::CliRun plan = test::run_cli({"plan", "--settings", settings, "--content", "2=" + folder});
  ASSERT_EQ(plan.status, 0) << plan.err;
  EXPECT_NE(plan.out.find("files from " + folder), std::string::npos) << plan.out;
  std::filesystem::remove(folder);
  test::TempImage image(kImageBytes, "stored");
  // Neither --partitions nor --content is given: the folder can only come from the settings that
  // the plan call stored.
  const test::CliRun run = test::run_cli({"format", "--image", image.path(), "--settings", settings, "--yes"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Files for Partition 2: " + folder + ": no such folder"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("WARNING"), std::string::npos) << "refused before the warning";
}

}  // namespace
}  // namespace kelvorn
