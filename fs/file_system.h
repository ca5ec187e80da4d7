// SPDX-License-Identifier: GPL-3.0-or-later
// One kind of file system as the rest of the program sees it: how the plan,
// the command line and the dialogs name it, its partition type in either
// table, the labels it takes, the partition sizes it fits, its geometry for a
// partition (computed first, before anything is written), the room a folder
// takes in it, and the write itself. Each writer (fat32/, ext2/) describes its
// kind through this face; the registry (registry/file_systems.h) lists them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "table/disk_geometry.h"
#include "disk/label_rules.h"
#include "disk/partition_view.h"
#include "disk/plan.h"
#include "base/failure.h"
#include "content/source_tree.h"

namespace kelvorn {

// A kind's own geometry of one partition, as compute_geometry leaves it for
// write: each writer derives its geometry from it, and only that writer looks
// inside.
class PreparedGeometry {
 public:
  virtual ~PreparedGeometry() = default;
  // The partition's bytes it was computed for.
  virtual std::uint64_t length() const = 0;
};

// What a folder's files take in a new file system and what it has free for
// them: bytes of whole allocation units, and inodes where the kind counts them
// (both 0 where it does not).
struct FolderRoom {
  std::uint64_t needed_bytes = 0, free_bytes = 0;
  std::uint64_t needed_inodes = 0, free_inodes = 0;
};

// A range of a partition's bytes: `length` bytes from `at`.
struct PartitionBytes {
  std::uint64_t at = 0, length = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // As the plan, the command line and the dialogs show it ("FAT32", "ext2");
  // the command line takes it in any letter case.
  virtual std::string_view name() const = 0;
  // The plan's stored type code ("Type1" to "Type8").
  virtual PartitionType code() const = 0;
  // The partition's type in an MBR table and in a GPT.
  virtual std::uint8_t mbr_type() const = 0;
  virtual std::string_view gpt_type_guid() const = 0;

  // The first rule of the kind's labels that `label` breaks; None when it takes it.
  virtual LabelProblem label_problem(const std::string& label) const = 0;

  // The fewest bytes the sizes step gives a partition of this kind (0: any size).
  virtual std::uint64_t smallest_bytes() const = 0;
  // The most bytes a partition of this kind can have on sectors of `sector_size` bytes.
  virtual std::uint64_t largest_bytes(std::uint32_t sector_size) const = 0;
  // Whether a partition of `bytes` on sectors of `sector_size` bytes is large
  // enough for the kind to be read as such everywhere (FAT32: enough clusters).
  virtual bool large_enough(std::uint64_t bytes, std::uint32_t sector_size) const = 0;
  // The same of a computed geometry.
  virtual bool too_small(const PreparedGeometry& prepared) const = 0;

  // The geometry of a partition of `length` bytes from byte `offset` of a
  // disk of `disk` into *out, or the kind's refusal with what does not fit as
  // its reason (a kind that aligns its areas to the disk reads `offset`; the
  // others need only the length). Pure: nothing is read or written.
  virtual Outcome compute_geometry(std::uint64_t offset, std::uint64_t length, const DiskGeometryEx& disk,
                                   std::shared_ptr<const PreparedGeometry>* out) const = 0;

  // What the kind cannot take of a folder's files (a name, a size), before
  // anything is written; empty when it takes them.
  virtual std::string content_problem(const SourceTree& tree) const = 0;
  // The room the files take in a partition of `prepared`, by the writer's own allocation.
  virtual FolderRoom folder_room(const PreparedGeometry& prepared, const SourceTree& tree) const = 0;
  // About the bytes a write of `prepared` sends to the disk besides the
  // files' (the boot area, tables, bitmaps, the first directories): what the
  // progress bar plans for the partition, with the files' room. Pure.
  virtual std::uint64_t metadata_write_bytes(const PreparedGeometry& prepared) const = 0;

  // Makes the view's partition a file system of `prepared` (computed for a
  // partition of the view's length) labelled `label`, with the files of
  // `content` when it is given, written in the same pass. `progress`, when set,
  // hears the long step. Nothing on success, else the writer's failure; a
  // geometry that is not the kind's own, or none, is refused with nothing written.
  // A sample spread over the metadata a write of `prepared` leaves, read back
  // after the run so that writes of another partition that landed on it (a
  // disk that wraps) are seen before the run says it succeeded.
  virtual std::vector<PartitionBytes> metadata_sample(const PreparedGeometry& prepared) const = 0;
  virtual Outcome write(PartitionView& view, const PreparedGeometry* prepared, const std::string& label,
                        const SourceTree* content, const ProgressFn& progress) const = 0;
};

// The geometry behind `prepared` when it is of kind `Kind` (a writer's own), else null.
template <typename Kind>
const Kind* prepared_as(const PreparedGeometry* prepared) {
  return dynamic_cast<const Kind*>(prepared);
}

// The fewest of the disk's whole cylinders that make a partition of `kind`
// large enough (the kind's smallest bytes, and large_enough), even where the
// partition loses a track to the table; 0 when no size up to the whole disk is enough.
std::int64_t fewest_cylinders(const FileSystem& kind, const DiskGeometry& geometry);

}  // namespace kelvorn
