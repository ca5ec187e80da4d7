#include "platform/disk_namespace.h"

#include <cstdlib>
#include <mutex>

#include "platform/block_device.h"
#include "platform/disk_enumeration.h"
#include "platform/image_device.h"
#include "platform/image_namespace.h"

namespace kelvorn {

namespace {

constexpr int kLastDriveNumber = 19;

std::mutex provider_mutex;
std::uint64_t provider_token = 0;  // of the installed provider; counts every installation
DriveProvider& installed_provider() {
  static DriveProvider provider;
  return provider;
}

std::unique_ptr<DiskDevice> open_image_drive(const std::string& folder, int drive_number, bool for_writing) {
  ImageName name;
  std::string path = find_image(folder, drive_number, &name);
  if (path.empty()) return nullptr;
  return ImageDevice::open(path, for_writing, name.sector_size, !name.fixed);
}

std::unique_ptr<DiskDevice> open_system_drive(int drive_number, bool for_writing) {
  std::vector<std::string> disks = system_disk_names();
  if (drive_number >= static_cast<int>(disks.size())) return nullptr;
  return BlockDevice::open(disks[drive_number], for_writing);
}

}  // namespace

void set_drive_provider(DriveProvider provider) { install_drive_provider(std::move(provider)); }

std::uint64_t install_drive_provider(DriveProvider provider) {
  std::lock_guard<std::mutex> lock(provider_mutex);
  installed_provider() = std::move(provider);
  return ++provider_token;
}

void remove_drive_provider(std::uint64_t token) {
  std::lock_guard<std::mutex> lock(provider_mutex);
  if (token == provider_token) installed_provider() = nullptr;
}

std::unique_ptr<DiskDevice> open_drive(int drive_number, bool for_writing) {
  if (drive_number < 0 || drive_number > kLastDriveNumber) return nullptr;
  DriveProvider provider;
  {
    std::lock_guard<std::mutex> lock(provider_mutex);
    provider = installed_provider();
  }
  if (provider) return provider(drive_number, for_writing);
  const char* folder = std::getenv(kImageDirVariable);
  if (folder && *folder) return open_image_drive(folder, drive_number, for_writing);
  return open_system_drive(drive_number, for_writing);
}

std::unique_ptr<DiskDevice> open_drive_path(const std::string& path, bool for_writing) {
  const std::string prefix = "\\\\.\\PhysicalDrive";
  if (path.size() <= prefix.size() || path.size() > prefix.size() + 2 || path.compare(0, prefix.size(), prefix) != 0) {
    return nullptr;
  }
  std::string number = path.substr(prefix.size());
  if (number.size() > 1 && number[0] == '0') return nullptr;
  for (char c : number) {
    if (c < '0' || c > '9') return nullptr;
  }
  return open_drive(std::stoi(number), for_writing);
}

}  // namespace kelvorn
