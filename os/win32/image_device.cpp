// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/image_device.h"

#include <windows.h>
#include <winioctl.h>

#include "base/printable.h"
#include "base/win32/wide_text.h"

namespace kelvorn {

Result<std::unique_ptr<ImageDevice>> ImageDevice::open(const std::string& path, bool for_writing,
                                                       std::uint32_t sector_size, bool removable) {
  KELVORN_TRY(check_sector_size(sector_size));
  // A writer lets others read but not write; a reader lets the writer go on.
  DWORD access = GENERIC_READ | (for_writing ? GENERIC_WRITE : 0);
  DWORD share = FILE_SHARE_READ | (for_writing ? 0 : FILE_SHARE_WRITE);
  HANDLE file = CreateFileW(widen(path).c_str(), access, share, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return system_failure(printable(path) + ": " +
                          (error == ERROR_SHARING_VIOLATION ? kDiskInUseReason : error_text(error)));
  }
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return system_failure(printable(path) + ": not a regular file");
  }
  if (for_writing) {
    // Zeroed ranges then take no room; where the file system cannot, the
    // zeroing falls back to written zeros.
    DWORD returned = 0;
    DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
  }
  return std::unique_ptr<ImageDevice>(new ImageDevice(file, path, sector_size, removable));
}

ImageDevice::ImageDevice(NativeHandle handle, std::string path, std::uint32_t sector_size, bool removable)
    : HandleDevice(handle, std::move(path)), sector_size_(sector_size), removable_(removable) {}

Result<std::uint64_t> ImageDevice::file_size() {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handle(), &size) || size.QuadPart < 0) return system_failure({});
  return static_cast<std::uint64_t>(size.QuadPart);
}

bool ImageDevice::punch_hole(std::uint64_t position, std::uint64_t length) {
  FILE_ZERO_DATA_INFORMATION range{};
  range.FileOffset.QuadPart = static_cast<LONGLONG>(position);
  range.BeyondFinalZero.QuadPart = static_cast<LONGLONG>(position + length);
  DWORD returned = 0;
  return DeviceIoControl(handle(), FSCTL_SET_ZERO_DATA, &range, sizeof range, nullptr, 0, &returned, nullptr) != 0;
}

Outcome ImageDevice::flush() {
  if (FlushFileBuffers(handle()) == 0) return system_failure({});
  return {};
}

}  // namespace kelvorn
