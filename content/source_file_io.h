// SPDX-License-Identifier: GPL-3.0-or-later
// What the source files' shared reading asks of each system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kelvorn {

// Up to `length` bytes at `offset` of the open file `handle` (fewer only at
// its end), or -1 with the system's error in *error.
long long read_source(std::intptr_t handle, std::uint64_t offset, std::uint8_t* into, std::size_t length, int* error);

// Closes the open file `handle`.
void close_source(std::intptr_t handle);

// "PATH: the system's reason" for a failed read's error (0: no file is open).
std::string read_failure(const std::string& path, int error);

}  // namespace kelvorn
