// SPDX-License-Identifier: GPL-3.0-or-later
// The disk namespace: which disk a drive number (the N of "\\.\PhysicalDrive%d")
// names, and opening it, as a value that main() makes and passes down.
//
// Each kind of source is one value:
//   system()          the whole-disk block devices of this machine
//   images(folder)    image mode: the disk image files of a folder
//   image_file(...)   one image file as one drive (the command line's --image)
//   a function        a test's disks
//   through a service the udisks2 service's disks (os/udisks2)
// and pinned() wraps any of them. A source made with no arguments names no
// disk, so nothing ever falls back to the machine's disks unasked.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "base/disk_device.h"
#include "base/failure.h"

namespace kelvorn {


// Drive numbers run from 0 to 19.
constexpr int kMaxDriveNumber = 19;

// What a refusal to open a disk says first.
constexpr const char* kCantOpenDevice = "can't open device";

// A drive number as it is written in a disk path or an image name: decimal,
// without leading zeros, 0 to 19. False for anything else.
bool parse_drive_number(const std::string& digits, int* number);

// An opened disk, or why it was not: "can't open device", with the path and
// the system's reason where they are known.
using OpenedDisk = Result<std::unique_ptr<DiskDevice>>;

class DiskSource {
 public:
  // Opens drive N (0 to 19) or the disk the system knows by name ("sdb"):
  // refused when it names no disk or the disk cannot be opened, with the
  // path and the system's reason (the failure's reason) where they are known.
  using NumberOpener = std::function<OpenedDisk(int drive_number, bool for_writing)>;
  using NameOpener = std::function<OpenedDisk(const std::string& kernel_name, bool for_writing)>;

  // Names no disk.
  DiskSource() = default;
  // Disks opened by number and, where the system names its disks, by name
  // (what pinned() opens then).
  explicit DiskSource(NumberOpener by_number, NameOpener by_name = {});
  // A test's disks: `disks(drive_number, for_writing)` gives drive N, or null
  // for a number that names none.
  template <typename TestDisks,
            typename = std::enable_if_t<std::is_convertible_v<std::invoke_result_t<const TestDisks&, int, bool>,
                                                              std::unique_ptr<DiskDevice>>>>
  explicit DiskSource(TestDisks disks)
      : by_number_([disks = std::move(disks)](int drive_number, bool for_writing) -> OpenedDisk {
          std::unique_ptr<DiskDevice> disk = disks(drive_number, for_writing);
          if (!disk) return system_failure({});
          return disk;
        }) {}

  static DiskSource system();
  static DiskSource images(const std::string& folder);
  // The image file at `path` as drive `drive_number`, removable, with
  // `sector_size`-byte sectors; no other number names a disk.
  static DiskSource image_file(const std::string& path, std::uint32_t sector_size, int drive_number = 0);
  // What root and image mode open: the images of `image_folder` when it is
  // not empty, the machine's disks otherwise.
  static DiskSource direct(const std::string& image_folder);

  // Opens drive N for reading (listing) or for reading and writing
  // (formatting). Refused with "can't open device", and the opener's reason.
  OpenedDisk open(int drive_number, bool for_writing) const;
  // Opens "\\.\PhysicalDrive%d"; any other path names no disk.
  OpenedDisk open_path(const std::string& path, bool for_writing) const;

  // A source under which `drive_number` names the block device `kernel_name`
  // ("sdb") and no other number names anything. A run that opens its disk by
  // number again and again uses it, so that a disk plugged in or pulled
  // meanwhile cannot make the number name another disk. A source that opens
  // disks by name opens that one; any other opens the number and keeps the
  // disk only while the number still names `kernel_name`.
  DiskSource pinned(int drive_number, const std::string& kernel_name) const;

 private:
  NumberOpener by_number_;
  NameOpener by_name_;
};

}  // namespace kelvorn
