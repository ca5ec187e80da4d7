// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/size_texts.h"

#include "base/size_text.h"

namespace kelvorn {

namespace {

std::uint64_t bytes_of(std::int64_t cylinders, std::int64_t bytes_per_cylinder) {
  if (cylinders <= 0 || bytes_per_cylinder <= 0) return 0;
  return static_cast<std::uint64_t>(cylinders) * static_cast<std::uint64_t>(bytes_per_cylinder);
}

// "600 cylinders (4.60 GB)"
std::string cylinders_text(std::int64_t cylinders, std::int64_t bytes_per_cylinder) {
  return std::to_string(cylinders) + (cylinders == 1 ? " cylinder (" : " cylinders (") +
         size_text(bytes_of(cylinders, bytes_per_cylinder)) + ")";
}

}  // namespace

std::string sizes_totals_line(const SizesTotals& totals) {
  const std::int64_t left = totals.total - totals.entered;
  const std::string rest = left >= 0 ? size_text(bytes_of(left, totals.bytes_per_cylinder)) + " left"
                                     : size_text(bytes_of(-left, totals.bytes_per_cylinder)) + " too much";
  return size_text(bytes_of(totals.entered, totals.bytes_per_cylinder)) + " of " +
         size_text(bytes_of(totals.total, totals.bytes_per_cylinder)) + " entered, " + rest;
}

std::string cylinder_totals_line(std::int64_t cylinders, std::int64_t bytes_per_cylinder) {
  return std::to_string(cylinders) + " Cylinders, 1 Cylinder = " +
         size_text(bytes_per_cylinder > 0 ? static_cast<std::uint64_t>(bytes_per_cylinder) : 0);
}

std::string wrong_sizes_detail(const SizesTotals& totals) {
  return "The sizes add up to " + cylinders_text(totals.entered, totals.bytes_per_cylinder) + "; the disk has " +
         cylinders_text(totals.total, totals.bytes_per_cylinder) + ".";
}

std::string too_big_detail(const std::string& partition, std::int64_t largest, std::int64_t bytes_per_cylinder) {
  if (largest < 0) largest = 0;
  return partition + " can take at most " + cylinders_text(largest, bytes_per_cylinder) + ".";
}

std::string at_least_detail(const std::string& partition, std::int64_t fewest, std::int64_t bytes_per_cylinder) {
  return partition + ": on this disk FAT32 needs at least " + cylinders_text(fewest, bytes_per_cylinder) + ".";
}

}  // namespace kelvorn
