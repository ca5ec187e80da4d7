// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/win32/system_disk_control.h"

#include <windows.h>
#include <winioctl.h>

#include "base/win32/wide_text.h"

namespace kelvorn {

static_assert(kIoctlDiskGetDriveGeometryEx == IOCTL_DISK_GET_DRIVE_GEOMETRY_EX);
static_assert(kIoctlDiskCreateDisk == IOCTL_DISK_CREATE_DISK);
static_assert(kIoctlStorageQueryProperty == IOCTL_STORAGE_QUERY_PROPERTY);
static_assert(kIoctlDiskSetDriveLayoutEx == IOCTL_DISK_SET_DRIVE_LAYOUT_EX);
static_assert(kIoctlDiskUpdateProperties == IOCTL_DISK_UPDATE_PROPERTIES);
static_assert(kIoctlVolumeGetVolumeDiskExtents == IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS);
static_assert(kFsctlLockVolume == FSCTL_LOCK_VOLUME);
static_assert(kFsctlDismountVolume == FSCTL_DISMOUNT_VOLUME);
static_assert(kFsctlSetSparse == FSCTL_SET_SPARSE);
static_assert(kFsctlSetZeroData == FSCTL_SET_ZERO_DATA);

namespace {

class SystemDiskControl : public DiskControl {
 public:
  bool control(NativeHandle handle, std::uint32_t code, const void* in, std::uint32_t in_size, void* out,
               std::uint32_t out_size, std::uint32_t* returned) override {
    DWORD got = 0;
    BOOL ok = DeviceIoControl(handle, code, const_cast<void*>(in), in_size, out, out_size, &got, nullptr);
    *returned = got;
    return ok != 0;
  }

  NativeHandle open_volume(const std::string& path, bool for_writing) override {
    HANDLE volume = CreateFileW(widen(path).c_str(), GENERIC_READ | (for_writing ? GENERIC_WRITE : 0),
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    return volume == INVALID_HANDLE_VALUE ? nullptr : volume;
  }

  void close(NativeHandle handle) override { CloseHandle(handle); }

  std::vector<std::string> volume_paths() override {
    std::vector<std::string> paths;
    wchar_t name[MAX_PATH + 1];
    HANDLE search = FindFirstVolumeW(name, MAX_PATH);
    if (search == INVALID_HANDLE_VALUE) return paths;
    do {
      std::wstring volume = name;
      if (!volume.empty() && volume.back() == L'\\') volume.pop_back();  // the volume, not its root folder
      paths.push_back(narrow(volume));
    } while (FindNextVolumeW(search, name, MAX_PATH));
    FindVolumeClose(search);
    return paths;
  }
};

}  // namespace

DiskControl& system_disk_control() {
  static SystemDiskControl control;
  return control;
}

}  // namespace kelvorn
