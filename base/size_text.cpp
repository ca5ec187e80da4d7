// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/size_text.h"

#include <cstdio>

namespace kelvorn {

namespace {

constexpr std::uint64_t kKiB = std::uint64_t{1} << 10;
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// GB from 1 GiB on, else MB; only what holds less than a megabyte (a few
// files, never a disk) in KB, so that it does not read as nothing.
std::uint64_t unit_for(std::uint64_t bytes) {
  if (bytes >= kGiB) return kGiB;
  return bytes > 0 && bytes < kMiB ? kKiB : kMiB;
}

const char* unit_name(std::uint64_t unit) { return unit == kGiB ? "GB" : unit == kMiB ? "MB" : "KB"; }

// Hundredths of `unit` in `bytes`, rounded down or up, without overflow for any disk.
std::uint64_t hundredths(std::uint64_t bytes, std::uint64_t unit, SizeRounding rounding) {
  const std::uint64_t whole = bytes / unit, rest = bytes % unit;
  const std::uint64_t scaled = rest * 100;  // rest < 2^30: no overflow
  std::uint64_t part = scaled / unit;
  if (rounding == SizeRounding::Up && scaled % unit != 0) ++part;
  return whole * 100 + part;
}

}  // namespace

std::string size_text_in_unit_of(std::uint64_t bytes, std::uint64_t unit_of, SizeRounding rounding) {
  const std::uint64_t unit = unit_for(unit_of);
  const char* name = unit_name(unit);
  char text[48];
  if (rounding == SizeRounding::Nearest) {
    // As the list prints it: "%.2lf" of the double.
    std::snprintf(text, sizeof text, "%.2lf %s", static_cast<double>(bytes) / static_cast<double>(unit), name);
  } else {
    const std::uint64_t value = hundredths(bytes, unit, rounding);
    std::snprintf(text, sizeof text, "%llu.%02llu %s", static_cast<unsigned long long>(value / 100),
                  static_cast<unsigned long long>(value % 100), name);
  }
  return text;
}

std::string size_text(std::uint64_t bytes, SizeRounding rounding) {
  return size_text_in_unit_of(bytes, bytes, rounding);
}

std::string as_sold_text(std::uint64_t bytes) {
  char text[48];
  std::snprintf(text, sizeof text, "%.2f GB as sold", static_cast<double>(bytes) / 1e9);
  return text;
}

}  // namespace kelvorn
