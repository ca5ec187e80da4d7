// SPDX-License-Identifier: GPL-3.0-or-later
#include <rpc.h>

#include "base/uuid.h"

namespace kelvorn {

// In the byte order of the text form, as libuuid gives it.
void system_uuid_v4(std::uint8_t out[16]) {
  UUID id{};
  UuidCreate(&id);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(id.Data1 >> (24 - 8 * i));
  out[4] = static_cast<std::uint8_t>(id.Data2 >> 8);
  out[5] = static_cast<std::uint8_t>(id.Data2);
  out[6] = static_cast<std::uint8_t>(id.Data3 >> 8);
  out[7] = static_cast<std::uint8_t>(id.Data3);
  for (int i = 0; i < 8; ++i) out[8 + i] = id.Data4[i];
}

}  // namespace kelvorn
