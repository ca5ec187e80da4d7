// SPDX-License-Identifier: GPL-3.0-or-later
#include <uuid/uuid.h>

#include "base/uuid.h"

namespace kelvorn {

// Draws a random UUID from libuuid and copies its 16 bytes in order.
void system_uuid_v4(std::uint8_t out[16]) {
  uuid_t id;
  uuid_generate_random(id);
  for (int i = 0; i < 16; ++i) out[i] = id[i];
}

}  // namespace kelvorn
