// SPDX-License-Identifier: GPL-3.0-or-later
// A disk image file as the disk of a command-line run: checked, or created
// sparse at the requested size, and formatted as drive 0.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "job/format_job.h"

namespace kelvorn::cli {

// The drive number an image is formatted as.
constexpr int kImageDriveNumber = 0;

struct ImageTarget {
  std::string path;
  std::uint32_t sector_size = 512;
  bool created = false;  // the file did not exist and was made for this run
};

// An existing image must be a regular file (of `size` bytes when given); a
// missing one is created sparse at `size`, which must then be given. Either
// way it must hold at least one whole cylinder per partition. False with a
// reason otherwise; a file made here is removed again on failure.
bool prepare_image(const std::string& path, std::optional<std::uint64_t> size, std::uint32_t sector_size,
                   int partition_count, ImageTarget* target, std::string* error);

// The image as drive 0, opened for formatting.
DiskTarget image_target(const ImageTarget& target);

}  // namespace kelvorn::cli
