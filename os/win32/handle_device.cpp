// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/win32/handle_device.h"

#include <windows.h>

#include <algorithm>
#include <limits>

namespace kelvorn {

namespace {

// One ReadFile or WriteFile moves at most this much.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

OVERLAPPED at(std::uint64_t position) {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(position);
  where.OffsetHigh = static_cast<DWORD>(position >> 32);
  return where;
}

}  // namespace

HandleDevice::~HandleDevice() { CloseHandle(handle_); }

bool HandleDevice::seek(std::uint64_t position) {
  if (position > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
  position_ = position;
  return true;
}

bool HandleDevice::read(void* buffer, std::size_t length, std::size_t* moved) {
  *moved = 0;
  auto out = static_cast<char*>(buffer);
  while (*moved < length) {
    OVERLAPPED where = at(position_);
    DWORD got = 0;
    auto want = static_cast<DWORD>(std::min(length - *moved, kMaxTransfer));
    if (!ReadFile(handle_, out + *moved, want, &got, &where)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;  // the end of the device: a short transfer
      return false;
    }
    if (got == 0) break;
    *moved += got;
    position_ += got;
  }
  return true;
}

bool HandleDevice::write_at_position(const void* buffer, std::size_t length, std::size_t* moved,
                                     bool end_is_short) {
  *moved = 0;
  auto in = static_cast<const char*>(buffer);
  while (*moved < length) {
    OVERLAPPED where = at(position_);
    DWORD put = 0;
    auto want = static_cast<DWORD>(std::min(length - *moved, kMaxTransfer));
    bool written = WriteFile(handle_, in + *moved, want, &put, &where) != 0;
    if (put == 0 && (written || GetLastError() == ERROR_DISK_FULL)) {
      if (end_is_short) break;
      return false;
    }
    if (!written) return false;
    *moved += put;
    position_ += put;
  }
  return true;
}
}  // namespace kelvorn
