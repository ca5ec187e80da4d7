// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/size_texts.h"

#include <cstdio>

namespace kelvorn {

namespace {

// Turns cylinder counts and byte counts into the English phrases of the sizes dialog. Cylinders
// pass through one conversion to bytes, and the byte count then becomes a binary MB or GB text
// with one decimal, so the totals line and the three detail messages agree on any size they share.
// Nothing is stored between calls.
constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kGiB = kMiB * 1024.0;

std::string formatted(const char* format, double value) {
  char text[48];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Zero or negative input gives 0, so a negative count is not cast to a huge unsigned value.
// Callers that want the size of a shortfall must negate it first.
std::uint64_t bytes_of(std::int64_t cylinders, std::int64_t bytes_per_cylinder) {
  if (cylinders <= 0 || bytes_per_cylinder <= 0) return 0;
  return static_cast<std::uint64_t>(cylinders) * static_cast<std::uint64_t>(bytes_per_cylinder);
}

// "600 cylinders (4.6 GB)"
std::string cylinders_text(std::int64_t cylinders, std::int64_t bytes_per_cylinder) {
  return std::to_string(cylinders) + (cylinders == 1 ? " cylinder (" : " cylinders (") +
         exact_size_text(bytes_of(cylinders, bytes_per_cylinder)) + ")";
}

}  // namespace

// Integer division yields whole tenths before any floating point: 8225280 bytes * 10 / 2^20 is 78,
// shown as "7.8 MB". GB starts strictly above 10 GB, so exactly 10 GB reads "10240.0 MB".
std::string exact_size_text(std::uint64_t bytes) {
  const double value = static_cast<double>(bytes);
  // One decimal is rounded down, so that a size never reads as more than it is.
  if (value > 10 * kGiB) return formatted("%.1f GB", static_cast<double>(bytes * 10 / (1ull << 30)) / 10);
  return formatted("%.1f MB", static_cast<double>(bytes * 10 / (1ull << 20)) / 10);
}

// With 1000 cylinders in total and 1050 entered, left is -50, and the line ends with the size of
// 50 cylinders and "too much". An exact match reads "0.0 MB left".
std::string sizes_totals_line(const SizesTotals& totals) {
  const std::int64_t left = totals.total - totals.entered;
  const std::string rest = left >= 0 ? exact_size_text(bytes_of(left, totals.bytes_per_cylinder)) + " left"
                                     : exact_size_text(bytes_of(-left, totals.bytes_per_cylinder)) + " too much";
  return "1 Cylinder = " + formatted("%.2f MB", static_cast<double>(totals.bytes_per_cylinder) / kMiB) + ", disk " +
         exact_size_text(bytes_of(totals.total, totals.bytes_per_cylinder)) + ", " + rest;
}

std::string wrong_sizes_detail(const SizesTotals& totals) {
  return "The sizes add up to " + cylinders_text(totals.entered, totals.bytes_per_cylinder) + "; the disk has " +
         cylinders_text(totals.total, totals.bytes_per_cylinder) + ".";
}

// A negative limit is shown as 0 cylinders, since the count itself is printed as given.
std::string too_big_detail(const std::string& partition, std::int64_t largest, std::int64_t bytes_per_cylinder) {
  if (largest < 0) largest = 0;
  return partition + " can take at most " + cylinders_text(largest, bytes_per_cylinder) + ".";
}

std::string at_least_detail(const std::string& partition, std::int64_t fewest, std::int64_t bytes_per_cylinder) {
  return partition + ": on this disk FAT32 needs at least " + cylinders_text(fewest, bytes_per_cylinder) + ".";
}

}  // namespace kelvorn
