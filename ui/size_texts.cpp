// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/size_texts.h"

#include <algorithm>

#include "base/size_text.h"

namespace kelvorn {

// Words the counts of a sizes dialog as sentences. Each count becomes bytes here and then goes
// through size_text, so the functions below share one conversion. A count or unit of zero or less
// gives 0 bytes, which keeps a negative value from turning into a huge unsigned one; callers that
// want to show a shortfall must therefore negate it first.
std::uint64_t unit_bytes(std::int64_t count, SizeUnit unit) {
  if (count <= 0 || unit.bytes <= 0) return 0;
  return static_cast<std::uint64_t>(count) * static_cast<std::uint64_t>(unit.bytes);
}

std::string amount_text(std::int64_t count, SizeUnit unit) {
  const std::uint64_t bytes = unit_bytes(count, unit);
  if (unit.megabytes) {
    const std::string mb = std::to_string(count) + " MB";
    // With 2^20 bytes to the MB, 1023 MB stands alone, while 1024 MB reaches 2^30 and gets the
    // second figure in brackets.
    return bytes < (std::uint64_t{1} << 30) ? mb : mb + " (" + size_text(bytes) + ")";
  }
  return std::to_string(count) + (count == 1 ? " cylinder (" : " cylinders (") + size_text(bytes) + ")";
}

std::string sizes_totals_line(const SizesTotals& totals, int last_partition) {
  // A single partition takes the whole total, so `typed` is not looked at.
  if (last_partition == 1) return "All " + size_text(unit_bytes(totals.total, totals.unit)) + " to Partition 1";
  const std::int64_t left = totals.total - totals.typed;
  const std::string entered =
      size_text(unit_bytes(totals.typed, totals.unit)) + " of " + size_text(unit_bytes(totals.total, totals.unit)) +
      " entered, ";
  // Negated because unit_bytes turns a negative count into 0: 1000 in all with 1050 typed leaves
  // -50, shown as the size of 50 steps. Exactly 0 left falls through to the rest.
  if (left < 0) return entered + size_text(unit_bytes(-left, totals.unit)) + " too much";
  return entered + "the rest (" + size_text(unit_bytes(left, totals.unit)) + ") to Partition " +
         std::to_string(last_partition);
}

std::string cylinder_totals_line(std::int64_t total, SizeUnit unit) {
  if (unit.megabytes) return "Sizes in MB: " + amount_text(total, unit) + " in all";
  return std::to_string(total) + " Cylinders, 1 Cylinder = " + size_text(unit_bytes(1, unit));
}

std::string wrong_sizes_detail(std::int64_t entered, std::int64_t total, SizeUnit unit) {
  return "The sizes add up to " + amount_text(entered, unit) + "; they must add up to " + amount_text(total, unit) +
         ".";
}

std::string too_big_detail(const std::string& partition, std::int64_t largest, SizeUnit unit) {
  // A negative `largest` is raised to 0, as amount_text would print its minus sign.
  return partition + " can take at most " + amount_text(std::max<std::int64_t>(largest, 0), unit) + ".";
}

std::string at_least_detail(const std::string& partition, std::uint64_t smallest, std::int64_t fewest, SizeUnit unit) {
  if (unit.megabytes) return partition + " needs at least " + amount_text(fewest, unit) + ".";
  // The file system's own least size (the headline's 32 MB for FAT32); where
  // the disk asks for more (FAT32's clusters on large sectors), more than the
  // cylinders one short of it hold.
  const std::uint64_t one_short = unit_bytes(fewest - 1, unit);
  // With cylinders of 8225280 bytes and a `smallest` of 32 MB (33554432), `fewest` 5 makes
  // one_short 32901120, too little, so the text says "at least 32.00 MB". If the disk asks for 9,
  // eight cylinders already hold 65802240, and the text says "more than" that size.
  const std::string need =
      one_short >= smallest ? "more than " + size_text(one_short) : "at least " + size_text(smallest);
  return partition + " needs " + need + ": on this disk " + amount_text(fewest, unit) + ".";
}

}  // namespace kelvorn
