// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/disk_namespace.h"

#include "os/image_device.h"
#include "os/image_namespace.h"
#include "os/system_drives.h"

namespace kelvorn {

// Opens disks by drive number through stored functions, so that callers work the same way on
// system drives and image files. The factories supply these functions; system() also gives one
// that opens by kernel name, which the image sources lack. Requests by path are reduced to a
// number and go through open(), which checks it and puts failures under one message. pinned()
// derives a source that answers for a single disk.
DiskSource::DiskSource(NumberOpener by_number, NameOpener by_name)
    : by_number_(std::move(by_number)), by_name_(std::move(by_name)) {}

DiskSource DiskSource::system() {
  return DiskSource(
      [](int drive_number, bool for_writing) { return open_system_drive(drive_number, for_writing); },
      [](const std::string& kernel_name, bool for_writing) { return open_named_system_disk(kernel_name, for_writing); });
}

DiskSource DiskSource::images(const std::string& folder) {
  return DiskSource([folder](int drive_number, bool for_writing) -> OpenedDisk {
    ImageName name;
    // The folder is searched at each open, so the source follows images added or removed after it
    // was made.
    const std::string path = find_image(folder, drive_number, &name);
    if (path.empty()) return system_failure({});
    return ImageDevice::open(path, for_writing, name.sector_size, !name.fixed);
  });
}

DiskSource DiskSource::image_file(const std::string& path, std::uint32_t sector_size, int drive_number) {
  return DiskSource([path, sector_size, drive_number](int n, bool for_writing) -> OpenedDisk {
    if (n != drive_number) return system_failure({});
    return ImageDevice::open(path, for_writing, sector_size, true);
  });
}

DiskSource DiskSource::direct(const std::string& image_folder) {
  return image_folder.empty() ? system() : images(image_folder);
}

OpenedDisk DiskSource::open(int drive_number, bool for_writing) const {
  // The opener is tested too, because calling an empty std::function throws.
  if (drive_number < 0 || drive_number > kMaxDriveNumber || !by_number_) return Failure(kCantOpenDevice);
  OpenedDisk disk = by_number_(drive_number, for_writing);
  if (!disk) return disk.failure().under(kCantOpenDevice);
  // A success that holds a null device counts as a failure, so callers may use the disk without a
  // second test.
  if (!*disk) return Failure(kCantOpenDevice);
  return disk;
}

OpenedDisk DiskSource::open_path(const std::string& path, bool for_writing) const {
  const std::string prefix = "\\\\.\\PhysicalDrive";
  int number = -1;
  if (path.compare(0, prefix.size(), prefix) != 0 || !parse_drive_number(path.substr(prefix.size()), &number)) {
    number = -1;
  }
  // A path that did not parse arrives as -1, which open() refuses like any number out of range.
  return open(number, for_writing);
}

DiskSource DiskSource::pinned(int drive_number, const std::string& kernel_name) const {
  if (by_name_) {
    // Opening by name keeps to the pinned disk even if the system has since given its number to
    // another.
    return DiskSource([drive_number, kernel_name, by_name = by_name_](int n, bool for_writing) -> OpenedDisk {
      if (n != drive_number) return system_failure({});
      return by_name(kernel_name, for_writing);
    });
  }
  return DiskSource([drive_number, kernel_name, by_number = by_number_](int n, bool for_writing) -> OpenedDisk {
    if (n != drive_number || !by_number) return system_failure({});
    OpenedDisk disk = by_number(n, for_writing);
    // Without an opener by name, the name is compared after opening. A failed open skips this test
    // and keeps its own reason.
    if (disk && (!*disk || (*disk)->kernel_name() != kernel_name)) return system_failure({});
    return disk;
  });
}

bool parse_drive_number(const std::string& digits, int* number) {
  // "0" and "12" pass, "07" does not. Two digits at most also keep the value below 100, so it
  // cannot overflow.
  if (digits.empty() || digits.size() > 2 || (digits.size() > 1 && digits[0] == '0')) return false;
  int value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value > kMaxDriveNumber) return false;
  *number = value;
  return true;
}

}  // namespace kelvorn
