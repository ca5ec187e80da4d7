// SPDX-License-Identifier: GPL-3.0-or-later
// Creating a new sparse file of a given size: the space of a disk image that
// nobody has written takes no room.
#pragma once

#include <cstdint>
#include <string>

#include "base/failure.h"

namespace kelvorn {

// Creates `path`, which must not exist yet, sparse at `size` bytes. Refused,
// with a reason naming the path, when it cannot; nothing is left behind then.
Outcome create_sparse_file(const std::string& path, std::uint64_t size);

}  // namespace kelvorn
