// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/image_disk.h"

#include <filesystem>

#include "disk/disk.h"
#include "base/printable.h"
#include "os/sparse_file.h"

namespace kelvorn::cli {

namespace {

// Checks an image file or creates it, then hands it on as a disk to format. Both paths apply the
// same minimum of one whole cylinder per partition, and an existing file is never resized.
// `created` tells the caller whether the file came from this call, which decides if it may be
// deleted later.
constexpr std::uint64_t kSectorsPerCylinder = std::uint64_t{kTracksPerCylinder} * kSectorsPerTrack;

}  // namespace

bool prepare_image(const std::string& path, std::optional<std::uint64_t> size, std::uint32_t sector_size,
                   int partition_count, ImageTarget* target, std::string* error) {
  target->path = path;
  target->sector_size = sector_size;
  target->created = false;
  // A cylinder grows with the sector size: at 4096 bytes the image must be eight times as large as
  // at 512.
  const std::uint64_t cylinder = kSectorsPerCylinder * sector_size;
  const std::uint64_t needed = cylinder * static_cast<std::uint64_t>(partition_count);
  auto too_small = [&](std::uint64_t bytes) {
    *error = printable(path) + " is too small for " + std::to_string(partition_count) + " partitions: it has " +
             std::to_string(bytes / cylinder) + " whole cylinders of " + std::to_string(cylinder) +
             " bytes, and every partition needs at least one (" + std::to_string(needed) + " bytes)";
    return false;
  };

  std::error_code ec;
  std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (!std::filesystem::exists(status)) {
    // status() may set `ec` for a file that is merely missing, so only other failures count as
    // errors here.
    if (ec && status.type() != std::filesystem::file_type::not_found) {
      *error = "can't examine " + printable(path) + ": " + ec.message();
      return false;
    }
    if (!size) {
      *error = printable(path) + " does not exist; give --size to create it";
      return false;
    }
    if (*size % sector_size != 0) {
      *error = "--size must be a whole number of " + std::to_string(sector_size) + "-byte sectors";
      return false;
    }
    // Checked before the file is made, so a size too small leaves nothing on the disk.
    if (*size < needed) return too_small(*size);
    if (const Outcome refused = create_sparse_file(path, *size)) {
      *error = refused->reason;
      return false;
    }
    // Set only after creation succeeded: format_batch() deletes files on the strength of this
    // flag.
    target->created = true;
    return true;
  }
  if (!std::filesystem::is_regular_file(status)) {
    *error = printable(path) + " is not a regular file (format block devices by their drive number; see 'list --all')";
    return false;
  }
  auto existing = static_cast<std::uint64_t>(std::filesystem::file_size(path, ec));
  if (ec) {
    *error = "can't examine " + printable(path) + ": " + ec.message();
    return false;
  }
  // --size on an existing file is only compared with its length, which must match exactly.
  if (size && *size != existing) {
    *error = printable(path) + " exists with " + std::to_string(existing) + " bytes, not the " + std::to_string(*size) +
             " given by --size";
    return false;
  }
  if (existing < needed) return too_small(existing);
  return true;
}

DiskTarget image_target(const ImageTarget& target) {
  return {DiskSource::image_file(target.path, target.sector_size, kImageDriveNumber), kImageDriveNumber};
}

}  // namespace kelvorn::cli
