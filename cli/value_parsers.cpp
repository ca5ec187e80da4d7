// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/value_parsers.h"

#include <cctype>
#include <limits>
#include <sstream>

#include "registry/file_systems.h"

namespace kelvorn::cli {

namespace {

// Turns option texts into sizes, counts and partition choices, and answers false for text it
// refuses. parse_scaled serves parse_size and the size form of parse_number_list, which differ in
// what a bare number means. The two list parsers cut their text with split, stop at the first bad
// item and check the number of items last, so after a failure the output list may hold some
// entries.
std::string lower(std::string text) {
  // std::tolower is undefined for negative values, which a plain char can hold for bytes above
  // 127.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream stream(text);
  while (std::getline(stream, part, separator)) parts.push_back(part);
  // getline yields no item after a final separator; adding one makes "5," two items, so the empty
  // one is refused. Empty text gives no items.
  if (!text.empty() && text.back() == separator) parts.push_back("");
  return parts;
}

// Digits, then an optional unit; `plain_shift` is the unit of a bare number.
bool parse_scaled(const std::string& text, int plain_shift, std::uint64_t* value) {
  std::size_t digits = 0;
  while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
  // Nineteen digits always fit 64 bits, so std::stoull cannot throw for range.
  if (digits == 0 || digits > 19) return false;
  std::uint64_t number = std::stoull(text.substr(0, digits));
  std::string unit = lower(text.substr(digits));
  int shift = plain_shift;
  if (!unit.empty()) {
    static const char* const kUnits = "kmgt";
    std::size_t at = std::string(kUnits).find(unit[0]);
    // "k", "kb" and "kib" all pass and mean the same binary unit; a lone "b" does not.
    if (at == std::string::npos || !(unit.size() == 1 || unit.substr(1) == "ib" || unit.substr(1) == "b")) {
      return false;
    }
    // The position in kUnits gives the power: "g" is at 2, so the shift is 30 and "4G" is 4 << 30.
    shift = 10 * static_cast<int>(at + 1);
  }
  // Tested before shifting, which would drop high bits silently. With T the largest number is
  // 16777215.
  if (number > (std::numeric_limits<std::uint64_t>::max() >> shift)) return false;
  *value = number << shift;
  return true;
}

// "fat32:LABEL or ext2:LABEL": how each kind is written, in the registry's order.
std::string partition_forms() {
  std::string forms;
  const auto kinds = file_systems();
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    if (k > 0) forms += k + 1 == kinds.size() ? " or " : ", ";
    forms += lower(std::string(kinds[k]->name())) + ":LABEL";
  }
  return forms;
}

}  // namespace

bool parse_size(const std::string& text, std::uint64_t* bytes, std::string* error) {
  // The zero test comes after parsing, so "0K" is refused too.
  if (!parse_scaled(text, 0, bytes) || *bytes == 0) {
    *error = "not a size: '" + text + "' (a whole number of bytes, or with a suffix K, M, G or T)";
    return false;
  }
  return true;
}

bool parse_count(const std::string& text, std::int64_t max, std::int64_t* value) {
  // Eighteen digits always fit a signed 64-bit value, so std::stoll cannot throw for range.
  if (text.empty() || text.size() > 18) return false;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  *value = std::stoll(text);
  // The value is already stored even when it is above `max`, so use it only on true.
  return *value <= max;
}

bool parse_partitions(const std::string& text, std::vector<PartitionChoice>* out, std::string* error) {
  out->clear();
  for (const std::string& item : split(text, ',')) {
    std::size_t colon = item.find(':');
    // Without a colon, substr takes the whole item, so "ext2" names a type with an empty label.
    // Only the first colon splits; later ones belong to the label.
    const FileSystem* kind = file_system_named(item.substr(0, colon));
    PartitionChoice partition;
    if (!kind) {
      *error = "not a partition: '" + item + "' (" + partition_forms() + ")";
      return false;
    }
    partition.type = kind->code();
    if (colon != std::string::npos) partition.label = item.substr(colon + 1);
    if (utf8_length(partition.label) > static_cast<std::size_t>(kMaxLabelLength)) {
      *error = "label '" + partition.label + "' is longer than 12 characters";
      return false;
    }
    // The size of `out` is the zero-based index of this item, as the earlier ones are already in
    // it.
    if (const LabelProblem problem = label_problem(partition.type, partition.label); problem != LabelProblem::None) {
      *error = label_problem_text(static_cast<int>(out->size()), problem);
      return false;
    }
    out->push_back(partition);
  }
  if (out->empty() || out->size() > static_cast<std::size_t>(kMaxPartitions)) {
    *error = "a plan has 1 to 8 partitions";
    return false;
  }
  return true;
}

bool parse_number_list(const std::string& text, bool sizes, std::vector<std::uint64_t>* out, std::string* error) {
  out->clear();
  for (const std::string& item : split(text, ',')) {
    std::uint64_t value = 0;
    std::int64_t count = 0;
    // The shift of 20 makes a bare "512" 536870912 bytes. Zero passes here, unlike in parse_size.
    bool ok = sizes ? parse_scaled(item, 20, &value)
                    : parse_count(item, std::numeric_limits<std::int32_t>::max(), &count);
    if (!ok) {
      *error = sizes ? "not a size: '" + item + "' (MiB, or with a suffix K, M, G or T)"
                     : "not a number of cylinders: '" + item + "'";
      return false;
    }
    out->push_back(sizes ? value : static_cast<std::uint64_t>(count));
  }
  if (out->empty() || out->size() > static_cast<std::size_t>(kMaxPartitions)) {
    *error = "give 1 to 8 sizes";
    return false;
  }
  return true;
}

// The match is exact, case included; on false *mebibyte is left alone.
bool parse_alignment(const std::string& text, bool* mebibyte) {
  if (text != "1M" && text != "cylinder") return false;
  *mebibyte = text == "1M";
  return true;
}

}  // namespace kelvorn::cli
