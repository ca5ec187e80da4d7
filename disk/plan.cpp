// SPDX-License-Identifier: GPL-3.0-or-later
#include "disk/plan.h"

#include <climits>
#include <cstdint>

namespace kelvorn {

namespace {

// Moves a partition plan between memory and a text store, all under one section. Loading asks for
// each key with a default as fallback and turns the texts into values that stay usable when a text
// is damaged. Storing hands over the texts and lets the final commit decide the outcome. Keys that
// are written only when needed are looked up first, so a store that never held them stays without
// them.
const char* const kSection = "Settings";

// The C library's atoi, without its undefined behaviour: leading white space, an
// optional sign, then decimal digits up to the first other character; no digits
// give 0, and values beyond 32 bits saturate.
std::int32_t to_int(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  // Takes one sign only: in "+-5" the digit loop stops at the minus and the result is 0.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Capped at 2147483648, one above the largest result, so that a minus still reaches the lowest
    // 32-bit value; without a minus it is lowered to 2147483647 below. Capping after each digit
    // keeps the next multiplication within 64 bits, however many digits follow.
    if (value > std::int64_t{INT32_MAX} + 1) value = std::int64_t{INT32_MAX} + 1;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  return static_cast<std::int32_t>(value);
}

// Slots count from 0 and keys from 1: slot 0 of "Type" is "Type1".
std::string numbered(const char* key, int slot) { return key + std::to_string(slot + 1); }

}  // namespace

const char* table_kind_text(TableKind kind) { return kind == TableKind::Gpt ? "GPT" : "MBR"; }

std::optional<TableKind> table_kind_of(const std::string& text) {
  std::string lower = text;
  for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  if (lower == "mbr") return TableKind::Mbr;
  if (lower == "gpt") return TableKind::Gpt;
  return std::nullopt;
}

std::int32_t clamp_partition_count(std::int32_t count) {
  if (count < 1) return PartitionPlan{}.count;
  return count > kMaxPartitions ? kMaxPartitions : count;
}

PartitionPlan load_plan(SettingsStore& store) {
  const PartitionPlan defaults;
  PartitionPlan plan;
  plan.count = clamp_partition_count(to_int(store.read_text(kSection, "Partitions", std::to_string(defaults.count))));
  // All slots are read, whatever the count, so those past it keep their settings when the plan is
  // stored again.
  for (int k = 0; k < kMaxPartitions; ++k) {
    plan.types[k] = to_int(store.read_text(kSection, numbered("Type", k), std::to_string(defaults.types[k])));
  }
  for (int k = 0; k < kMaxPartitions; ++k) {
    plan.labels[k] = store.read_text(kSection, numbered("Label", k), defaults.labels[k]);
  }
  plan.different_sizes = to_int(store.read_text(kSection, "Sizes", "0")) != 0;
  for (int k = 0; k < kMaxPartitions; ++k) plan.content[k] = store.read_text(kSection, numbered("Content", k), "");
  // The fallback covers a missing key, value_or a text that names no kind.
  plan.table = table_kind_of(store.read_text(kSection, "Table", "MBR")).value_or(TableKind::Mbr);
  plan.align_mebibyte = store.read_text(kSection, "Align", "cylinder") == "1M";
  return plan;
}

Outcome store_plan(SettingsStore& store, const PartitionPlan& plan) {
  store.write_text(kSection, "Partitions", std::to_string(plan.count));
  store.write_text(kSection, "Sizes", plan.different_sizes ? "1" : "0");
  for (int k = 0; k < kMaxPartitions; ++k) store.write_text(kSection, numbered("Type", k), std::to_string(plan.types[k]));
  for (int k = 0; k < kMaxPartitions; ++k) store.write_text(kSection, numbered("Label", k), plan.labels[k]);
  // A folder key is written only where a slot has or had a folder.
  for (int k = 0; k < kMaxPartitions; ++k) {
    // An emptied folder must overwrite the stored one, or the next load would bring the old folder
    // back.
    if (!plan.content[k].empty() || !store.read_text(kSection, numbered("Content", k), "").empty()) {
      store.write_text(kSection, numbered("Content", k), plan.content[k]);
    }
  }
  // The table and the alignment are written once they are not the default,
  // or were stored before.
  if (plan.table != TableKind::Mbr || !store.read_text(kSection, "Table", "").empty()) {
    store.write_text(kSection, "Table", table_kind_text(plan.table));
  }
  if (plan.align_mebibyte || !store.read_text(kSection, "Align", "").empty()) {
    store.write_text(kSection, "Align", plan.align_mebibyte ? "1M" : "cylinder");
  }
  const Outcome refused = store.commit();
  if (!refused) return {};
  return Failure("can't store the plan in " + refused->reason);
}

}  // namespace kelvorn
