// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/stick_device.h"

namespace kelvorn::test {

// Passes requests to the inner disk and bills each successful read or write to the model clock at
// the tracked position, before advancing it by the bytes actually moved.
Outcome StickDevice::seek(std::uint64_t position) {
  KELVORN_TRY(inner_.seek(position));
  position_ = position;
  return {};
}

Result<Moved> StickDevice::read(void* buffer, std::size_t length) {
  Result<Moved> moved = inner_.read(buffer, length);
  if (moved) clock_.account(figures_, position_, moved->bytes, false), position_ += moved->bytes;
  return moved;
}

Result<Moved> StickDevice::write(const void* buffer, std::size_t length) {
  Result<Moved> moved = inner_.write(buffer, length);
  if (moved) clock_.account(figures_, position_, moved->bytes, true), position_ += moved->bytes;
  return moved;
}

// Billed like an ordinary read, since it goes through seek() and read(), and it moves the
// position. Unlike read(), it treats a short transfer as a failure.
Outcome StickDevice::read_uncached(std::uint64_t position, void* buffer, std::size_t length) {
  KELVORN_TRY(seek(position));
  const Result<Moved> moved = read(buffer, length);
  KELVORN_TRY(moved);
  if (moved->bytes != length) return system_failure(moved->stopped);
  return {};
}

}  // namespace kelvorn::test
