// SPDX-License-Identifier: GPL-3.0-or-later
#include "registry/file_systems.h"

#include <algorithm>
#include <cctype>

#include "exfat/exfat_file_system.h"
#include "ext2/ext2_file_system.h"
#include "fat32/fat32_file_system.h"

namespace kelvorn {

// The array is static, so the span and the pointers in it stay valid after the return. The lookups
// below all walk this list, so a kind added here is found by code and by name.
std::span<const FileSystem* const> file_systems() {
  // One line per kind; the first is what an unknown stored code is read as.
  static const FileSystem* const kinds[] = {
      &fat32_file_system(),
      &ext2_file_system(),
      &exfat_file_system(),
  };
  return kinds;
}

const FileSystem* find_file_system(PartitionType type) {
  for (const FileSystem* kind : file_systems()) {
    if (kind->code() == type) return kind;
  }
  return nullptr;
}

const FileSystem& file_system(PartitionType type) {
  const FileSystem* kind = find_file_system(type);
  return kind ? *kind : *file_systems().front();
}

const FileSystem* file_system_named(std::string_view name) {
  // Passing both ends makes names of different lengths unequal, so "fat" does not match "fat32".
  const auto same = [](std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      // tolower is undefined for negative values, which a plain char may hold for bytes above 127.
      return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
  };
  for (const FileSystem* kind : file_systems()) {
    if (same(kind->name(), name)) return kind;
  }
  return nullptr;
}

void slot_mbr_types(const PartitionPlan& plan, std::uint8_t mbr_types[kMaxPartitions]) {
  // plan.types is read only below plan.count, yet every slot of the output is written, so the
  // caller's array needs no clearing.
  for (int k = 0; k < kMaxPartitions; ++k) mbr_types[k] = k < plan.count ? file_system(plan.types[k]).mbr_type() : 0;
}

void slot_gpt_types(const PartitionPlan& plan, Guid gpt_types[kMaxPartitions]) {
  for (int k = 0; k < kMaxPartitions; ++k) {
    // A GUID text that does not parse also ends as the all-zero GUID, the same as an unused slot.
    gpt_types[k] = k < plan.count ? guid_from_text(file_system(plan.types[k]).gpt_type_guid()).value_or(Guid{}) : Guid{};
  }
}

void smallest_sizes(int count, const PartitionType types[], std::uint64_t smallest[kMaxPartitions]) {
  for (int k = 0; k < kMaxPartitions; ++k) smallest[k] = k < count ? file_system(types[k]).smallest_bytes() : 0;
}

std::vector<std::int64_t> fewest_cylinders_by_type(const DiskGeometry& geometry) {
  std::vector<std::int64_t> by_type;
  for (const FileSystem* kind : file_systems()) {
    const auto code = static_cast<std::size_t>(kind->code());
    // Kinds need not come in code order: the vector grows to the highest code seen, and a code
    // without a kind keeps 0.
    if (by_type.size() <= code) by_type.resize(code + 1);
    by_type[code] = fewest_cylinders(*kind, geometry);
  }
  return by_type;
}

std::int64_t fewest_of_type(const std::vector<std::int64_t>& by_type, PartitionType type) {
  // Going through file_system() first turns an unknown code into the first kind's, so it reads
  // that kind's entry. The bounds test covers a shorter or empty by_type.
  const auto code = static_cast<std::size_t>(file_system(type).code());
  return code < by_type.size() ? by_type[code] : 0;
}

LabelProblem label_problem(PartitionType type, const std::string& label) {
  return file_system(type).label_problem(label);
}

std::string plan_label_message(const PartitionPlan& plan) {
  // The second bound keeps a plan whose count exceeds kMaxPartitions from being read past its
  // slots.
  for (int slot = 0; slot < plan.count && slot < kMaxPartitions; ++slot) {
    const LabelProblem problem = label_problem(plan.types[slot], plan.labels[slot]);
    if (problem != LabelProblem::None) return label_problem_text(slot, problem);
  }
  return {};
}

}  // namespace kelvorn
