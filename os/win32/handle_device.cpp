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

Outcome HandleDevice::seek(std::uint64_t position) {
  if (position > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return system_failure({});
  position_ = position;
  return {};
}

Result<Moved> HandleDevice::read(void* buffer, std::size_t length) {
  Moved moved;
  auto out = static_cast<char*>(buffer);
  while (moved.bytes < length) {
    OVERLAPPED where = at(position_);
    DWORD got = 0;
    auto want = static_cast<DWORD>(std::min(length - moved.bytes, kMaxTransfer));
    if (!ReadFile(handle_, out + moved.bytes, want, &got, &where)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;  // the end of the device: a short transfer
      return system_failure({});
    }
    if (got == 0) break;
    moved.bytes += got;
    position_ += got;
  }
  return moved;
}

Result<Moved> HandleDevice::write_at_position(const void* buffer, std::size_t length, bool end_is_short) {
  Moved moved;
  auto in = static_cast<const char*>(buffer);
  while (moved.bytes < length) {
    OVERLAPPED where = at(position_);
    DWORD put = 0;
    auto want = static_cast<DWORD>(std::min(length - moved.bytes, kMaxTransfer));
    bool written = WriteFile(handle_, in + moved.bytes, want, &put, &where) != 0;
    if (put == 0 && (written || GetLastError() == ERROR_DISK_FULL)) {
      if (end_is_short) break;
      return system_failure({});
    }
    if (!written) return system_failure({});
    moved.bytes += put;
    position_ += put;
  }
  return moved;
}
}  // namespace kelvorn
