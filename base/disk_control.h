// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows raw-disk requests, behind a seam.
//
// Every control request the Windows disk layer makes (DeviceIoControl) and
// every volume it opens goes through a DiskControl, so that the requests can
// be recorded and answered by a test on any system. The codes are the values
// of the Windows SDK's control codes; the Windows build checks them against
// the SDK's headers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvorn {

// CTL_CODE(device type, function, method, access).
constexpr std::uint32_t control_code(std::uint32_t device, std::uint32_t function, std::uint32_t method,
                                     std::uint32_t access) {
  return (device << 16) | (access << 14) | (function << 2) | method;
}

constexpr std::uint32_t kDeviceDisk = 0x07, kDeviceFileSystem = 0x09, kDeviceMassStorage = 0x2D, kDeviceVolume = 0x56;
constexpr std::uint32_t kMethodBuffered = 0, kAnyAccess = 0, kReadAccess = 1, kWriteAccess = 2;

constexpr std::uint32_t kIoctlDiskGetDriveGeometryEx = control_code(kDeviceDisk, 0x28, kMethodBuffered, kAnyAccess);
constexpr std::uint32_t kIoctlDiskCreateDisk =
    control_code(kDeviceDisk, 0x16, kMethodBuffered, kReadAccess | kWriteAccess);
constexpr std::uint32_t kIoctlDiskSetDriveLayoutEx =
    control_code(kDeviceDisk, 0x15, kMethodBuffered, kReadAccess | kWriteAccess);
constexpr std::uint32_t kIoctlDiskUpdateProperties = control_code(kDeviceDisk, 0x50, kMethodBuffered, kAnyAccess);
constexpr std::uint32_t kIoctlStorageQueryProperty =
    control_code(kDeviceMassStorage, 0x500, kMethodBuffered, kAnyAccess);
constexpr std::uint32_t kIoctlVolumeGetVolumeDiskExtents = control_code(kDeviceVolume, 0, kMethodBuffered, kAnyAccess);
constexpr std::uint32_t kFsctlLockVolume = control_code(kDeviceFileSystem, 6, kMethodBuffered, kAnyAccess);
constexpr std::uint32_t kFsctlDismountVolume = control_code(kDeviceFileSystem, 8, kMethodBuffered, kAnyAccess);
constexpr std::uint32_t kFsctlSetSparse = control_code(kDeviceFileSystem, 49, kMethodBuffered, kAnyAccess);
constexpr std::uint32_t kFsctlSetZeroData = control_code(kDeviceFileSystem, 50, kMethodBuffered, kWriteAccess);

// A system handle (a Windows HANDLE); null when an open failed.
using NativeHandle = void*;

class DiskControl {
 public:
  virtual ~DiskControl() = default;

  // DeviceIoControl: true when the request succeeded; *returned gets the bytes of output.
  virtual bool control(NativeHandle handle, std::uint32_t code, const void* in, std::uint32_t in_size, void* out,
                       std::uint32_t out_size, std::uint32_t* returned) = 0;

  // CreateFileW on a volume with OPEN_EXISTING and FILE_SHARE_READ | FILE_SHARE_WRITE;
  // GENERIC_READ, and GENERIC_WRITE too when `for_writing`. Null on failure.
  virtual NativeHandle open_volume(const std::string& path, bool for_writing) = 0;
  virtual void close(NativeHandle handle) = 0;

  // Every volume of the system, as a path that opens it ("\\?\Volume{...}").
  virtual std::vector<std::string> volume_paths() = 0;
};

}  // namespace kelvorn
