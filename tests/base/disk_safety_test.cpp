// SPDX-License-Identifier: GPL-3.0-or-later
// What keeps a disk from being worked on twice or waited on for ever: the
// exclusive lock on an open disk, targets that are no disk (FIFO, socket,
// device node, folder) refused without blocking, and outside text made safe
// to print.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "os/disk_namespace.h"
#include "os/image_device.h"
#include "os/image_namespace.h"
#include "base/printable.h"
#include "tests/support/answered.h"
#include "tests/support/device_calls.h"
#include "tests/support/system_tools.h"

namespace kelvorn {
namespace {

TEST(Printable, ControlCharactersAreEscapedAndTextStays) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"KOLU1", "KOLU1"},
      {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
      {"\x1b[2J\x07", "\\x1b[2J\\x07"},
      {"del\x7f", "del\\x7f"},
      {"back\\slash", "back\\slash"},
      {"K\xc3\xb6lu \xe2\x82\xac", "K\xc3\xb6lu \xe2\x82\xac"},  // UTF-8 stays
      {"csi\xc2\x9b" "1m", "csi\\u009b1m"},                      // a C1 control in UTF-8
      {"raw\x9b\xff", "raw\\x9b\\xff"},                          // no UTF-8
      {"cut\xe2\x82", "cut\\xe2\\x82"},                          // a sequence cut short
      {std::string("nul\0x", 5), "nul\\x00x"},
  };
  for (const Case& c : cases) EXPECT_EQ(printable(c.in), c.out) << c.out;
}

TEST(DiskLock, OneOpenDiskLocksOutEveryOther) {
  test::TempImage image(1 << 20);
  std::unique_ptr<ImageDevice> first = ImageDevice::open(image.path(), true).value_or(nullptr);
  std::unique_ptr<ImageDevice> second = ImageDevice::open(image.path(), true).value_or(nullptr);
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(test::succeeded(first->lock_exclusive()));
  const Outcome second_lock = second->lock_exclusive();
  EXPECT_FALSE(ok(second_lock));
  EXPECT_EQ(test::reason_of(second_lock), image.path() + ": the disk is in use (another program holds its lock)");

  // In another process, as another run would be.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::unique_ptr<ImageDevice> other = ImageDevice::open(image.path(), false).value_or(nullptr);
    _exit(other && !ok(other->lock_exclusive()) ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another process took the lock";

  first.reset();  // closing the disk gives the lock back
  EXPECT_TRUE(test::succeeded(second->lock_exclusive()));
}

// Something other than a regular file at a path: made, and removed again.
class SpecialFile {
 public:
  SpecialFile(const std::string& path, mode_t kind) : path_(path) {
    if (kind == S_IFIFO) {
      made_ = mkfifo(path.c_str(), 0600) == 0;
    } else if (kind == S_IFDIR) {
      made_ = mkdir(path.c_str(), 0700) == 0;
    } else if (kind == S_IFSOCK) {
      fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      path.copy(address.sun_path, sizeof address.sun_path - 1);
      made_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    } else {
      path_.clear();  // character devices are taken from /dev, never made
    }
  }
  ~SpecialFile() {
    if (fd_ >= 0) close(fd_);
    if (made_) std::filesystem::remove(path_);
  }
  bool made() const { return made_; }

 private:
  std::string path_;
  bool made_ = false;
  int fd_ = -1;
};

TEST(NoDiskFile, FifoSocketDeviceAndFolderAreRefusedWithoutWaiting) {
  test::TempDir dir("special");
  SpecialFile fifo(dir.path() + "/fifo.img", S_IFIFO), folder(dir.path() + "/folder.img", S_IFDIR),
      socket_file(dir.path() + "/socket.img", S_IFSOCK);
  ASSERT_TRUE(fifo.made() && folder.made() && socket_file.made());
  struct Case {
    std::string path, says;
  } cases[] = {{dir.path() + "/fifo.img", "is a FIFO"},
               {dir.path() + "/folder.img", "is a directory"},
               {dir.path() + "/socket.img", "No such device or address"},  // a socket cannot be opened at all
               {"/dev/null", "is a character device"}};
  for (const Case& c : cases) {
    for (bool writing : {false, true}) {
      const Result<std::unique_ptr<ImageDevice>> opened = ImageDevice::open(c.path, writing, 512, true);
      EXPECT_FALSE(opened.ok()) << c.path;
      const std::string why = test::reason_of(opened.outcome());
      EXPECT_NE(why.find(c.path + ": "), std::string::npos) << why;
      if (c.path.find("folder") == std::string::npos || !writing) {  // a folder opened for writing: EISDIR
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
      }
    }
  }
}

TEST(NoDiskFile, ImageFolderPassesOverWhatIsNoFile) {
  test::TempDir dir("imagedir");
  SpecialFile fifo(dir.path() + "/disk4.img", S_IFIFO), folder(dir.path() + "/disk5.img", S_IFDIR);
  ASSERT_TRUE(fifo.made() && folder.made());
  std::ofstream(dir.path() + "/disk6.img") << std::string(4096, '\0');
  std::filesystem::create_symlink(dir.path() + "/disk6.img", dir.path() + "/disk7.img");
  ImageName name;
  EXPECT_EQ(find_image(dir.path(), 4, &name), "");
  EXPECT_EQ(find_image(dir.path(), 5, &name), "");
  EXPECT_EQ(find_image(dir.path(), 6, &name), dir.path() + "/disk6.img");
  EXPECT_EQ(find_image(dir.path(), 7, &name), dir.path() + "/disk7.img") << "a link to an image is one";
  // A link that leads out of the folder (to a file or to a link there) is no disk.
  test::TempDir outside("outside");
  std::ofstream(outside.path() + "/victim") << std::string(4096, '\0');
  std::filesystem::create_symlink(outside.path() + "/victim", dir.path() + "/disk8.img");
  std::filesystem::create_symlink(outside.path() + "/victim", outside.path() + "/hop");
  std::filesystem::create_symlink(outside.path() + "/hop", dir.path() + "/disk9.img");
  EXPECT_EQ(find_image(dir.path(), 8, &name), "");
  EXPECT_EQ(find_image(dir.path(), 9, &name), "");
  // A FIFO beside an image of the same number does not make the number ambiguous.
  SpecialFile second(dir.path() + "/disk6.fixed.img", S_IFIFO);
  ASSERT_TRUE(second.made());
  EXPECT_EQ(find_image(dir.path(), 6, &name), dir.path() + "/disk6.img");
}

}  // namespace
}  // namespace kelvorn
