// SPDX-License-Identifier: GPL-3.0-or-later
// Every size the user sees, in the disk list's unit: binary megabytes with two
// decimals, binary gigabytes (1024 MB of 2^20 bytes) from 1 GiB on, and
// below one megabyte (a few files) KB of 1024 bytes. The list,
// the warning, the sizes dialog, the folder rows and refusals, the capacity
// check and the command line all word sizes through here, so that one disk
// reads the same everywhere.
#pragma once

#include <cstdint>
#include <string>

namespace kelvorn {

// How the last decimal is reached. A need is rounded up and a room down, so
// that a need one byte over its room still reads as more.
enum class SizeRounding { Nearest, Down, Up };

// "14.91 GB", "300.00 MB" (the list's "%.2lf"; nearest).
std::string size_text(std::uint64_t bytes, SizeRounding rounding = SizeRounding::Nearest);

// `bytes` in the unit size_text picks for `unit_of`: a need and its room, or
// the two sizes of one sentence, side by side in one unit.
std::string size_text_in_unit_of(std::uint64_t bytes, std::uint64_t unit_of,
                                 SizeRounding rounding = SizeRounding::Nearest);

// "17.18 GB as sold": decimal gigabytes, as sticks are labelled.
std::string as_sold_text(std::uint64_t bytes);

}  // namespace kelvorn
