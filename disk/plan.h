// SPDX-License-Identifier: GPL-3.0-or-later
// The partition plan: how many partitions the next Format run creates, the file
// system and label of each, and whether the user enters the sizes by hand; and
// its persistence in the settings store.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/failure.h"
#include "content/source_tree.h"
#include "table/partition_layout.h"  // TableKind

namespace kelvorn {

constexpr int kMaxPartitions = 8;
// A label is entered with at most this many characters (each formatter cuts it
// further to the length of its own label field).
constexpr int kMaxLabelLength = 12;

// 0 = FAT32, 1 = ext2, 2 = exFAT; every other value is handled as FAT32.
// Stores written before exFAT never hold 2, so their values keep their meaning.
using PartitionType = std::int32_t;
constexpr PartitionType kTypeFat32 = 0;
constexpr PartitionType kTypeExt2 = 1;
constexpr PartitionType kTypeExfat = 2;

inline bool is_ext2(PartitionType type) { return type == kTypeExt2; }
inline bool is_exfat(PartitionType type) { return type == kTypeExfat; }
// Every stored code that names no other kind is read as FAT32.
inline bool is_fat32(PartitionType type) { return !is_ext2(type) && !is_exfat(type); }

struct PartitionPlan {
  std::int32_t count = 4;
  PartitionType types[kMaxPartitions] = {0, 1, 1, 1, 1, 1, 1, 1};
  std::string labels[kMaxPartitions] = {"SWAP", "KOLU1", "KOLU2", "KOLU3", "KOLU4", "KOLU5", "KOLU6", "KOLU7"};
  std::int32_t cylinders[kMaxPartitions] = {};
  bool different_sizes = false;
  // The partition table the disk gets, stored as "Table" ("MBR" or "GPT"). A
  // disk an MBR cannot address gets a GPT unless an MBR was asked for in this
  // run (`table_asked`, which is not stored), which is then refused.
  TableKind table = TableKind::Mbr;
  bool table_asked = false;
  // An MBR's partitions on 1 MiB boundaries (for flash) instead of the
  // cylinders, stored as "Align" ("1M" or "cylinder"). A GPT is always aligned.
  bool align_mebibyte = false;
  // Per slot: the folder whose files become the partition's root directory
  // (empty: none), stored as "Content1" to "Content8".
  std::string content[kMaxPartitions];
  // The owner and group every copied entry gets on ext2 (nothing: the source's own).
  std::optional<std::uint32_t> content_uid;
  std::optional<std::uint32_t> content_gid;
  // SOURCE_DATE_EPOCH of the run: no copied time is later.
  std::optional<std::int64_t> latest_time;
  // The folders as read before the warning; copies of the plan (one per disk)
  // share them, so each folder is read once.
  std::shared_ptr<const SourceTree> content_trees[kMaxPartitions];
};

// A store of text values addressed by section and key.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // The stored text, or `fallback` when the value (or the whole store) is missing.
  virtual std::string read_text(const std::string& section, const std::string& key,
                                const std::string& fallback) = 0;
  // Stores the text unchanged; a failure is told by commit. A store that
  // writes a file may keep the texts until commit.
  virtual void write_text(const std::string& section, const std::string& key, const std::string& text) = 0;
  // Puts every text written since the last commit into the store at once.
  // Refused, with where and why (the reason "PATH: REASON"), when a write did
  // not reach the store.
  virtual Outcome commit() { return {}; }
};

// "MBR" or "GPT": the text a table kind is stored and shown as.
const char* table_kind_text(TableKind kind);
// The kind of "mbr"/"gpt" in any letter case; nothing for other text.
std::optional<TableKind> table_kind_of(const std::string& text);

// Reads the plan from section "Settings" (keys "Partitions", "Type1" to "Type8",
// "Label1" to "Label8", "Sizes", "Content1" to "Content8", "Table", "Align"); numbers convert like atoi (values beyond 32
// bits saturate). A stored count outside 1 to 8 is brought back into range by
// clamp_partition_count.
PartitionPlan load_plan(SettingsStore& store);
// Writes the plan there; when it did not reach the store, fails with
// "can't store the plan in PATH: REASON".
Outcome store_plan(SettingsStore& store, const PartitionPlan& plan);

// A count above 8 becomes 8 (the most the user asked for that a disk can get);
// a count below 1, which only a damaged or hand-edited store holds (text
// without digits converts to 0), becomes the default 4.
std::int32_t clamp_partition_count(std::int32_t count);

}  // namespace kelvorn
