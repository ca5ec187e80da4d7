// SPDX-License-Identifier: GPL-3.0-or-later
// The rules of the sizes step, shared by the sizes dialog and the command line:
// a partition needs at least the smallest size of its file system (each kind
// says its own; a kind without one takes any size), the last partition takes
// the cylinders the others leave, and the sizes must add up to the cylinders
// on offer. Sizes are in cylinders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disk/plan.h"

namespace kelvorn {

// Which message the sizes step shows, if any.
enum class SizeMessage { None, AtLeast32Mb, WrongSizes, TooBig };

// The message's text ("Size must be at least 32 MB!", ...); empty for None.
const char* size_message_text(SizeMessage message);

// A partition whose file system needs at least `smallest` bytes (0: any size)
// is too small: for a kind with a smallest size, zero or negative bytes are
// too small as well. The byte count is cylinders × bytes_per_cylinder, compared
// without overflow. Where the disk needs more of such a kind (`fewest`
// cylinders: the least cluster count of a FAT32 on large sectors), fewer
// cylinders than that are too small as well.
bool below_smallest(std::uint64_t smallest, std::int64_t cylinders, std::int64_t bytes_per_cylinder,
                    std::int64_t fewest = 0);

// The check of the sizes dialog's OK button over the first `count` rows, row r
// of a file system of `smallest[r]` bytes and `fewest[r]` cylinders at least
// (no fewest when null): AtLeast32Mb at the first row too small (that row in
// *row when given), else WrongSizes when the sizes do not add up to `total`,
// else None.
SizeMessage check_sizes_on_ok(int count, std::int64_t bytes_per_cylinder, const std::uint64_t smallest[],
                              const std::int64_t sizes[], std::int64_t total, int* row = nullptr,
                              const std::int64_t* fewest = nullptr);

// The last of the `count` rows takes what the rows before it leave of `total`
// (*rest). TooBig, with *rest 0, when they leave less than nothing.
SizeMessage rest_for_last_row(int count, const std::int64_t sizes[], std::int64_t total, std::int64_t* rest);

// A message of the sizes dialog and the row it is about (-1: the sizes as a whole).
struct SizeWarning {
  SizeMessage message;
  int row;
  bool operator==(const SizeWarning&) const = default;
};

// Leaving the size box of row `edited`: the last row takes the rest (in
// sizes[count - 1]), and each wrong entry gets one warning. TooBig for the
// edited row when the rows before the last leave nothing (the empty last row
// follows from it and is not warned about again); otherwise AtLeast32Mb for
// each row too small (`smallest` and `fewest` as for check_sizes_on_ok).
std::vector<SizeWarning> settle_last_row(int count, std::int64_t bytes_per_cylinder, const std::uint64_t smallest[],
                                         std::int64_t sizes[], std::int64_t total, int edited,
                                         const std::int64_t* fewest = nullptr);

// The text of a warning: the message, and on its own line the partition it is
// about (`partition`, "Partition 2 FAT32 (DATA)") when it is about one.
std::string size_warning_text(const SizeWarning& warning, const std::string& partition);

}  // namespace kelvorn
