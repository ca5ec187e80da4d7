// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/physical_drive.h"

#include <windows.h>

#include <cstring>

#include "platform/disk_namespace.h"

namespace kelvorn {

std::unique_ptr<PhysicalDrive> PhysicalDrive::open(int drive_number, bool for_writing, DiskControl& control) {
  std::wstring path = L"\\\\.\\PhysicalDrive" + std::to_wstring(drive_number);
  DWORD access = GENERIC_READ | (for_writing ? GENERIC_WRITE : 0);
  // A read-only open does not share writing, so it fails while another handle has write access to
  // the drive; an open for writing tolerates other writers.
  DWORD share = FILE_SHARE_READ | (for_writing ? FILE_SHARE_WRITE : 0);
  HANDLE disk = CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr);
  // CreateFileW reports failure with INVALID_HANDLE_VALUE, not null, so a null test would miss it.
  if (disk == INVALID_HANDLE_VALUE) return nullptr;
  return std::unique_ptr<PhysicalDrive>(new PhysicalDrive(disk, drive_number, control));
}

bool PhysicalDrive::info(DeviceInfo* out) { return raw_disk_info(control_, handle(), out); }

bool PhysicalDrive::write(const void* buffer, std::size_t length, std::size_t* moved) {
  return write_at_position(buffer, length, moved, false);
}

bool PhysicalDrive::flush() { return FlushFileBuffers(handle()) != 0; }

// The properties are updated only after a successful flush; a failed one ends the refresh.
bool PhysicalDrive::refresh() { return flush() && table_.update_properties(); }

void PhysicalDrive::settle() { Sleep(1000); }

std::string PhysicalDrive::kernel_name() const { return "PhysicalDrive" + std::to_string(drive_number_); }

// Reverses kernel_name(): "PhysicalDrive3" gives 3, while "PhysicalDrive03" and "PhysicalDrive20"
// are refused by parse_drive_number. A name shorter than the prefix fails the comparison, so
// substr is never asked to start past its end.
bool physical_drive_number(const std::string& name, int* number) {
  const std::string prefix = "PhysicalDrive";
  return name.compare(0, prefix.size(), prefix) == 0 && parse_drive_number(name.substr(prefix.size()), number);
}

}  // namespace kelvorn
