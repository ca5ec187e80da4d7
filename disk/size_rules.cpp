// SPDX-License-Identifier: GPL-3.0-or-later
#include "disk/size_rules.h"

namespace kelvorn {
namespace {

// Judges partition sizes counted in cylinders and gives the last row whatever the others leave.
// One test for a row that is too small serves both the final check, which stops at the first
// problem and changes no size, and the settling step, which first stores the last row's rest and
// then collects a warning per bad row. Byte limits are compared by division on unsigned
// magnitudes, so no product can overflow.
std::uint64_t magnitude(std::int64_t value) {
  return value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

}  // namespace

const char* size_message_text(SizeMessage message) {
  switch (message) {
    case SizeMessage::AtLeast32Mb:
      return "Size must be at least 32 MB!";
    case SizeMessage::WrongSizes:
      return "Wrong Sizes entered!";
    case SizeMessage::TooBig:
      return "Size too big!";
    case SizeMessage::None:
      break;
  }
  return "";
}

bool below_smallest(std::uint64_t smallest, std::int64_t cylinders, std::int64_t bytes_per_cylinder,
                    std::int64_t fewest) {
  if (smallest == 0) return false;
  // Checked apart from the bytes: a row can hold enough bytes and still have too few cylinders.
  if (fewest > 0 && cylinders < fewest) return true;
  if (cylinders == 0 || bytes_per_cylinder == 0 || (cylinders < 0) != (bytes_per_cylinder < 0)) return true;
  // A positive product: c × b < M exactly when c < ceil(M / b).
  const std::uint64_t per_cylinder = magnitude(bytes_per_cylinder);
  // Rounded up by the remainder, as adding to `smallest` first could overflow. For 33554432 bytes
  // at 8225280 per cylinder, 4 and a remainder give 5, so 4 cylinders are too small and 5 pass.
  const std::uint64_t least = smallest / per_cylinder + (smallest % per_cylinder != 0);
  return magnitude(cylinders) < least;
}

SizeMessage check_sizes_on_ok(int count, std::int64_t bytes_per_cylinder, const std::uint64_t smallest[],
                              const std::int64_t sizes[], std::int64_t total, int* row, const std::int64_t* fewest) {
  std::int64_t sum = 0;
  for (int r = 0; r < count; ++r) {
    sum += sizes[r];
    if (below_smallest(smallest[r], sizes[r], bytes_per_cylinder, fewest ? fewest[r] : 0)) {
      if (row) *row = r;
      // A row too small is reported ahead of a wrong sum, even when both apply.
      return SizeMessage::AtLeast32Mb;
    }
  }
  return sum == total ? SizeMessage::None : SizeMessage::WrongSizes;
}

SizeMessage rest_for_last_row(int count, const std::int64_t sizes[], std::int64_t total, std::int64_t* rest) {
  std::int64_t others = 0;
  // Leaves out the last row, whose old value must not count: with a total of 100 and 60 and 30
  // before it, the rest is 10.
  for (int row = 0; row + 1 < count; ++row) others += sizes[row];
  *rest = total - others;
  if (*rest >= 0) return SizeMessage::None;
  *rest = 0;
  return SizeMessage::TooBig;
}

std::vector<SizeWarning> settle_last_row(int count, std::int64_t bytes_per_cylinder, const std::uint64_t smallest[],
                                         std::int64_t sizes[], std::int64_t total, int edited,
                                         const std::int64_t* fewest) {
  std::int64_t rest = 0;
  const SizeMessage message = rest_for_last_row(count, sizes, total, &rest);
  // Needs a `count` of at least 1, and comes before the checks so that they see the new rest.
  sizes[count - 1] = rest;
  if (message != SizeMessage::None) return {{message, edited}};
  std::vector<SizeWarning> warnings;
  for (int row = 0; row < count; ++row) {
    if (below_smallest(smallest[row], sizes[row], bytes_per_cylinder, fewest ? fewest[row] : 0)) {
      warnings.push_back({SizeMessage::AtLeast32Mb, row});
    }
  }
  return warnings;
}

std::string size_warning_text(const SizeWarning& warning, const std::string& partition) {
  std::string text = size_message_text(warning.message);
  if (warning.row >= 0) text += "\n" + partition;
  return text;
}

}  // namespace kelvorn
