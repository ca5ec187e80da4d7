// SPDX-License-Identifier: GPL-3.0-or-later
// The disks of a format call, found from the arguments: what each run opens,
// how the texts name the disk, and why a disk cannot be formatted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/format_request.h"
#include "cli/image_disk.h"
#include "job/format_job.h"

namespace kelvorn::cli {

struct FormatDisk {
  std::string name;      // as the call names it: "Disk 3", "/dev/sdb", the image path as given
  std::string identity;  // the disk and its size: "Disk 3 (14.91 GB) /dev/sdb", an image "Disk 0 (1.00 GB)"
  std::string key;       // two arguments naming one disk have the same key
  DiskTarget target;
  bool is_image = false;
  ImageTarget image;     // an image disk, once prepared
  std::string refusal;   // why the disk cannot be formatted; empty when it can
};

// The disk an argument names: a drive number or a device of `disks`, or an
// image file. Nothing is created or written: an image is only looked at (see
// prepare_image_disk). A disk that is not there has a refusal.
FormatDisk find_disk(const DiskSource& disks, const TargetArgument& argument);

// What names `disk` above its warning, as the desktop's does: "Disk 3
// (SanDisk Ultra, 14.91 GB, /dev/sdb)"; an image by its number and size.
std::string warning_disk_line(const DiskSource& disks, const FormatDisk& disk);

// Every removable disk of `disks` present, in drive-number order (--all-removable).
std::vector<FormatDisk> removable_disks(const DiskSource& disks);

// Checks an image disk, creating a missing one sparse at the request's size
// (see prepare_image); the refusal says why when it cannot be used.
void prepare_image_disk(FormatDisk& disk, const FormatRequest& request);

// The name of a disk given a second time (after another name for the same
// disk), or empty when every disk is given once.
std::string disk_given_twice(const std::vector<FormatDisk>& disks);

}  // namespace kelvorn::cli
