#include "cli/image_disk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "job/disk.h"
#include "platform/image_device.h"

namespace kelvorn::cli {

namespace {

constexpr std::uint64_t kSectorsPerCylinder = std::uint64_t{kTracksPerCylinder} * kSectorsPerTrack;

std::string system_error(const std::string& what) { return what + ": " + std::strerror(errno); }

bool create_sparse(const std::string& path, std::uint64_t size, std::string* error) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    *error = system_error("can't create " + path);
    return false;
  }
  bool sized = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
  if (!sized) *error = system_error("can't size " + path);
  ::close(fd);
  if (!sized) ::unlink(path.c_str());
  return sized;
}

}  // namespace

bool prepare_image(const std::string& path, std::optional<std::uint64_t> size, std::uint32_t sector_size,
                   int partition_count, ImageTarget* target, std::string* error) {
  target->path = path;
  target->sector_size = sector_size;
  target->created = false;
  const std::uint64_t cylinder = kSectorsPerCylinder * sector_size;
  const std::uint64_t needed = cylinder * static_cast<std::uint64_t>(partition_count);
  auto too_small = [&](std::uint64_t bytes) {
    *error = path + " is too small for " + std::to_string(partition_count) + " partitions: it has " +
             std::to_string(bytes / cylinder) + " whole cylinders of " + std::to_string(cylinder) +
             " bytes, and every partition needs at least one (" + std::to_string(needed) + " bytes)";
    return false;
  };

  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      *error = system_error("can't examine " + path);
      return false;
    }
    if (!size) {
      *error = path + " does not exist; give --size to create it";
      return false;
    }
    if (*size % sector_size != 0) {
      *error = "--size must be a whole number of " + std::to_string(sector_size) + "-byte sectors";
      return false;
    }
    if (*size < needed) return too_small(*size);
    if (!create_sparse(path, *size, error)) return false;
    target->created = true;
    return true;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = path + " is not a regular file (format block devices by their drive number; see 'list --all')";
    return false;
  }
  auto existing = static_cast<std::uint64_t>(st.st_size);
  if (size && *size != existing) {
    *error = path + " exists with " + std::to_string(existing) + " bytes, not the " + std::to_string(*size) +
             " given by --size";
    return false;
  }
  if (existing < needed) return too_small(existing);
  return true;
}

DiskTarget image_target(const ImageTarget& target) {
  return {kImageDriveNumber, [path = target.path, sector_size = target.sector_size](std::string* why) {
            return std::unique_ptr<DiskDevice>(ImageDevice::open(path, true, sector_size, true, why));
          }};
}

}  // namespace kelvorn::cli
