// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/stick_device.h"

namespace kelvorn::test {

bool StickDevice::seek(std::uint64_t position) {
  if (!inner_.seek(position)) return false;
  position_ = position;
  return true;
}

bool StickDevice::read(void* buffer, std::size_t length, std::size_t* moved) {
  const bool done = inner_.read(buffer, length, moved);
  if (done) clock_.account(figures_, position_, *moved, false), position_ += *moved;
  return done;
}

bool StickDevice::write(const void* buffer, std::size_t length, std::size_t* moved) {
  const bool done = inner_.write(buffer, length, moved);
  if (done) clock_.account(figures_, position_, *moved, true), position_ += *moved;
  return done;
}

bool StickDevice::read_uncached(std::uint64_t position, void* buffer, std::size_t length) {
  std::size_t moved = 0;
  return seek(position) && read(buffer, length, &moved) && moved == length;
}

}  // namespace kelvorn::test
