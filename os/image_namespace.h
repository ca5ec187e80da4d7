// SPDX-License-Identifier: GPL-3.0-or-later
// Image mode of the disk namespace: a folder of disk image files stands in for
// the machine's disks.
//
// A file is a disk when its name is "disk<N>[.<marker>...].img" with N a drive
// number from 0 to 19 written without leading zeros, and the markers, in any
// order:
//   fixed  - the disk is not removable (images are removable otherwise)
//   4k     - 4096-byte logical sectors (512 otherwise)
// For example "disk0.img", "disk3.fixed.4k.img". Other files are ignored, and
// so is anything of such a name that is not a regular file (a FIFO, a socket,
// a device node, a folder): it is never opened. Two files that claim the same
// drive number make that number name no disk.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kelvorn {

struct ImageName {
  int drive_number = 0;
  bool fixed = false;
  std::uint32_t sector_size = 512;
};

// The disk a file name describes, or nothing when the name is not a disk's.
std::optional<ImageName> parse_image_name(const std::string& file_name);

// The path of drive N's image in `folder`, or empty when there is none (or more than one).
std::string find_image(const std::string& folder, int drive_number, ImageName* name);

}  // namespace kelvorn
