// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/win32/physical_drive.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "os/disk_namespace.h"
#include "base/win32/wide_text.h"

namespace kelvorn {

Result<std::unique_ptr<PhysicalDrive>> PhysicalDrive::open(int drive_number, bool for_writing, DiskControl& control) {
  const std::string path = system_disk_path(drive_name(drive_number));
  DWORD access = GENERIC_READ | (for_writing ? GENERIC_WRITE : 0);
  DWORD share = FILE_SHARE_READ | (for_writing ? FILE_SHARE_WRITE : 0);
  HANDLE disk = CreateFileW(widen(path).c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr);
  if (disk == INVALID_HANDLE_VALUE) return system_failure(path + ": " + error_text(GetLastError()));
  return std::unique_ptr<PhysicalDrive>(new PhysicalDrive(disk, drive_number, control));
}

Result<DeviceInfo> PhysicalDrive::info() { return raw_disk_info(control_, handle()); }

Result<Moved> PhysicalDrive::write(const void* buffer, std::size_t length) {
  return write_at_position(buffer, length, false);
}

Outcome PhysicalDrive::flush() {
  if (FlushFileBuffers(handle()) == 0) return system_failure({});
  return {};
}

Outcome PhysicalDrive::refresh() {
  KELVORN_TRY(flush());
  return table_.update_properties();
}

void PhysicalDrive::settle() { Sleep(1000); }

namespace {

// A text of a storage device descriptor: at `offset` (0 when absent), up to its
// NUL, blanks trimmed.
std::string descriptor_text(const std::vector<char>& descriptor, DWORD offset) {
  if (offset == 0 || offset >= descriptor.size()) return {};
  std::string text(descriptor.data() + offset, strnlen(descriptor.data() + offset, descriptor.size() - offset));
  const std::size_t begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

}  // namespace

DiskIdentity PhysicalDrive::identity() {
  DiskIdentity identity;
  identity.device = system_disk_path(kernel_name());
  STORAGE_PROPERTY_QUERY query{};
  query.PropertyId = StorageDeviceProperty;
  query.QueryType = PropertyStandardQuery;
  std::vector<char> descriptor(1024);
  std::uint32_t returned = 0;
  if (!control_.control(handle(), kIoctlStorageQueryProperty, &query, sizeof query, descriptor.data(),
                        static_cast<std::uint32_t>(descriptor.size()), &returned) ||
      returned < sizeof(STORAGE_DEVICE_DESCRIPTOR)) {
    return identity;
  }
  descriptor.resize(returned);
  const auto* header = reinterpret_cast<const STORAGE_DEVICE_DESCRIPTOR*>(descriptor.data());
  identity.vendor = descriptor_text(descriptor, header->VendorIdOffset);
  identity.model = descriptor_text(descriptor, header->ProductIdOffset);
  identity.serial = descriptor_text(descriptor, header->SerialNumberOffset);
  return identity;
}

bool physical_drive_number(const std::string& name, int* number) {
  const std::string prefix = "PhysicalDrive";
  return name.compare(0, prefix.size(), prefix) == 0 && parse_drive_number(name.substr(prefix.size()), number);
}

}  // namespace kelvorn
