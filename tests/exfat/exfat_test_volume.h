// SPDX-License-Identifier: GPL-3.0-or-later
// An exFAT volume formatted by the writer on a disk image file of its own, at
// a chosen place and sector size, and what the checkers make of it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "exfat/exfat_geometry.h"
#include "base/failure.h"
#include "base/seams.h"
#include "content/source_tree.h"
#include "tests/support/system_tools.h"

namespace kelvorn::test {

constexpr std::uint64_t KiB = 1024, MiB = 1024 * KiB, GiB = 1024 * MiB;

struct ExfatPlace {
  std::uint64_t offset = 1 * MiB;  // of the partition on the disk
  std::uint64_t length = 40 * MiB;
  std::uint32_t sector_size = 512;
};

class ExfatTestVolume {
 public:
  explicit ExfatTestVolume(const ExfatPlace& place, const std::string& hint = "exfat");

  // Formats the partition with `label` (and `tree`) through the writer.
  Outcome format(const std::string& label, const SourceTree* tree = nullptr, const Seams& seams = {});

  const ExfatPlace& place() const { return place_; }
  const ExfatGeometry& geometry() const { return geometry_; }
  const std::string& image() const { return image_->path(); }
  // The partition copied out into a sparse file of its own (made once per format).
  const std::string& partition();
  // The partition's bytes [at, at + length).
  std::string read(std::uint64_t at, std::size_t length) const;

 private:
  ExfatPlace place_;
  ExfatGeometry geometry_;
  std::unique_ptr<TempImage> image_;
  TempDir dir_;
  std::string partition_;
};

// fsck.exfat -n of a partition file: exit 0 and no word of corruption.
::testing::AssertionResult fsck_clean(const std::string& partition);

// A value dump.exfat prints as "NAME: VALUE" (the first such line), trimmed.
std::string dump_field(const std::string& dump, const std::string& name);

}  // namespace kelvorn::test
