// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/disk_namespace.h"

#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/image_device.h"
#include "platform/image_namespace.h"
#include "platform/system_drives.h"

namespace kelvorn {

namespace {

// Installed providers, newest last; the newest one is in force. Removing one
// brings back the one installed before it, never the machine's disks while an
// older provider is still installed.
struct InstalledProvider {
  std::uint64_t token;
  DriveProvider provider;
  std::function<std::string()> why_refused;
};
// Guards the list and the counter. Providers and their refusal functions are copied out under it
// and called after it is released, so they may use this namespace themselves without deadlock.
std::mutex provider_mutex;
std::uint64_t provider_token = 0;  // counts every installation
// Built on first use, so it exists even for a provider installed during static initialization.
// Callers hold provider_mutex.
std::vector<InstalledProvider>& installed_providers() {
  static std::vector<InstalledProvider> providers;
  return providers;
}

std::unique_ptr<DiskDevice> open_image_drive(const std::string& folder, int drive_number, bool for_writing,
                                             std::string* why) {
  ImageName name;
  std::string path = find_image(folder, drive_number, &name);
  // No image for this number: null, with *why left as it was.
  if (path.empty()) return nullptr;
  return ImageDevice::open(path, for_writing, name.sector_size, !name.fixed, why);
}

}  // namespace

void set_drive_provider(DriveProvider provider) {
  if (provider) {
    // Has to run before the lock below is taken, since install_drive_provider locks the same
    // non-recursive mutex.
    install_drive_provider(std::move(provider));
    return;
  }
  std::lock_guard<std::mutex> lock(provider_mutex);
  // Tokens handed out earlier stay harmless: the counter is not reset, so removing one later
  // matches nothing.
  installed_providers().clear();
}

std::uint64_t install_drive_provider(DriveProvider provider, std::function<std::string()> why_refused) {
  std::lock_guard<std::mutex> lock(provider_mutex);
  // The counter is raised before use, so tokens start at 1 and no installed provider has 0.
  installed_providers().push_back({++provider_token, std::move(provider), std::move(why_refused)});
  return provider_token;
}

std::string drive_provider_refusal() {
  std::function<std::string()> why_refused;
  {
    std::lock_guard<std::mutex> lock(provider_mutex);
    if (!installed_providers().empty()) why_refused = installed_providers().back().why_refused;
  }
  return why_refused ? why_refused() : std::string();
}

void remove_drive_provider(std::uint64_t token) {
  std::lock_guard<std::mutex> lock(provider_mutex);
  // Matching by token lets providers go in any order: with 1, 2 and 3 installed, removing 2 leaves
  // 3 in force. An unknown token changes nothing.
  std::erase_if(installed_providers(), [token](const InstalledProvider& p) { return p.token == token; });
}

bool drive_provider_installed() {
  std::lock_guard<std::mutex> lock(provider_mutex);
  return !installed_providers().empty();
}

DriveProvider pinned_drive_provider(int drive_number, const std::string& kernel_name) {
  DriveProvider underlying;
  {
    std::lock_guard<std::mutex> lock(provider_mutex);
    // The provider is captured now, not looked up at each open. Once the returned provider is
    // itself installed, a lookup would find that one and call it without end.
    if (!installed_providers().empty()) underlying = installed_providers().back().provider;
  }
  return [drive_number, kernel_name, underlying](int n, bool for_writing) -> std::unique_ptr<DiskDevice> {
    if (n != drive_number) return nullptr;
    if (!underlying) return open_named_system_disk(kernel_name, for_writing);
    std::unique_ptr<DiskDevice> disk = underlying(n, for_writing);
    // If the number has come to name another disk, say sdc where sdb was pinned, the disk just
    // opened is closed again on return.
    if (!disk || disk->kernel_name() != kernel_name) return nullptr;
    return disk;
  };
}

std::unique_ptr<DiskDevice> open_drive(int drive_number, bool for_writing, std::string* why) {
  if (drive_number < 0 || drive_number > kMaxDriveNumber) return nullptr;
  DriveProvider provider;
  {
    std::lock_guard<std::mutex> lock(provider_mutex);
    if (!installed_providers().empty()) provider = installed_providers().back().provider;
  }
  // A provider's null is final: a failed open does not fall through to the image folder or the
  // machine's disks.
  if (provider) {
    std::unique_ptr<DiskDevice> disk = provider(drive_number, for_writing);
    if (!disk && why) *why = drive_provider_refusal();
    return disk;
  }
  const char* folder = std::getenv(kImageDirVariable);
  // An empty variable counts as unset.
  if (folder && *folder) return open_image_drive(folder, drive_number, for_writing, why);
  return open_system_drive(drive_number, for_writing, why);
}

bool parse_drive_number(const std::string& digits, int* number) {
  // Two digits at most keep the value below 100, so the sum cannot overflow; "0" passes and "07"
  // does not.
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

std::unique_ptr<DiskDevice> open_drive_path(const std::string& path, bool for_writing, std::string* why) {
  const std::string prefix = "\\\\.\\PhysicalDrive";
  int number = 0;
  // The prefix is tested first, so substr runs only on a path at least that long and cannot throw.
  if (path.compare(0, prefix.size(), prefix) != 0 || !parse_drive_number(path.substr(prefix.size()), &number)) {
    return nullptr;
  }
  return open_drive(number, for_writing, why);
}

}  // namespace kelvorn
