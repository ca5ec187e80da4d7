// SPDX-License-Identifier: GPL-3.0-or-later
// The file systems the program formats, each described once (fs/file_system.h),
// and what the plan's slots get from them: the kind of a stored type code,
// the kind the command line names, the table's type codes and the label rules.
// The job, the dialogs and the command line reach a writer only through here.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "disk/plan.h"
#include "fs/file_system.h"
#include "table/guid.h"

namespace kelvorn {

// Every kind, in the order the dialogs list them (FAT32, ext2).
std::span<const FileSystem* const> file_systems();

// The kind of a plan's type code, or null for a code no kind has.
const FileSystem* find_file_system(PartitionType type);
// The kind of a plan's type code; a code no kind has is handled as FAT32, as
// stored plans always have been.
const FileSystem& file_system(PartitionType type);
// The kind named `name` in any letter case ("fat32", "EXT2"); null for none.
const FileSystem* file_system_named(std::string_view name);

// The table's type code of each used slot of the plan; 0 for the others.
void slot_mbr_types(const PartitionPlan& plan, std::uint8_t mbr_types[kMaxPartitions]);
// The GPT's type GUID of each used slot of the plan; all zero for the others.
void slot_gpt_types(const PartitionPlan& plan, Guid gpt_types[kMaxPartitions]);

// The smallest size of each of the first `count` rows' file system, by its
// type (0: any size); 0 for the rows after them.
void smallest_sizes(int count, const PartitionType types[], std::uint64_t smallest[kMaxPartitions]);

// The fewest whole cylinders a partition of each kind needs on a disk of
// `geometry` (fewest_cylinders), indexed by the kind's type code.
std::vector<std::int64_t> fewest_cylinders_by_type(const DiskGeometry& geometry);
// The entry of `by_type` for a row of `type` (a code no kind has being
// FAT32's, as file_system() takes it); 0 when it has none.
std::int64_t fewest_of_type(const std::vector<std::int64_t>& by_type, PartitionType type);

// The first rule `label` breaks for a partition of `type`.
LabelProblem label_problem(PartitionType type, const std::string& label);

// The message for the first of the plan's `count` slots whose label its file
// system cannot take; empty when every label is good.
std::string plan_label_message(const PartitionPlan& plan);

}  // namespace kelvorn
