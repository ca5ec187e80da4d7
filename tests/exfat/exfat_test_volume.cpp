// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/exfat/exfat_test_volume.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "disk/partition_view.h"
#include "exfat/format_exfat.h"
#include "os/image_device.h"
#include "tests/support/image_partitions.h"

namespace kelvorn::test {

// The image runs 1 MiB past the partition's end, so the default place gives a 1 + 40 + 1 = 42 MiB
// disk.
ExfatTestVolume::ExfatTestVolume(const ExfatPlace& place, const std::string& hint)
    : place_(place), image_(std::make_unique<TempImage>(place.offset + place.length + 1 * MiB, hint)), dir_(hint) {}

Outcome ExfatTestVolume::format(const std::string& label, const SourceTree* tree, const Seams& seams) {
  // Forgetting the old copy's path makes the next partition() extract the newly formatted bytes.
  partition_.clear();
  if (Outcome refused = exfat_compute_geometry(place_.offset, place_.length, place_.sector_size, &geometry_)) {
    return refused;
  }
  auto device = ImageDevice::open(image_->path(), true, place_.sector_size).value_or(nullptr);
  if (!device) return Failure("can't open the image");
  PartitionView view(*device, place_.offset, place_.length, place_.sector_size, seams);
  Outcome outcome = exfat_format_partition(view, geometry_, label, tree);
  // Flushed even after a failed format; a flush failure then replaces that outcome.
  if (device->flush()) return Failure("can't flush the image");
  return outcome;
}

const std::string& ExfatTestVolume::partition() {
  // An empty path means no copy since the last format(). The path is set before extracting, so a
  // failed extraction is reported once and not retried.
  if (partition_.empty()) {
    partition_ = dir_.path() + "/partition.img";
    EXPECT_TRUE(extract_sparse_range(image_->path(), place_.offset, place_.length, partition_));
  }
  return partition_;
}

// Reads the image itself, not the copy; bytes past the image's end stay zero.
std::string ExfatTestVolume::read(std::uint64_t at, std::size_t length) const {
  std::ifstream in(image_->path(), std::ios::binary);
  in.seekg(static_cast<std::streamoff>(place_.offset + at));
  std::string bytes(length, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(length));
  return bytes;
}

::testing::AssertionResult fsck_clean(const std::string& partition) {
  const CommandResult fsck = run_command({"fsck.exfat", "-n", partition});
  // "rror" matches both "Error" and "error".
  if (fsck.exit_code == 0 && fsck.output.find("corrupt") == std::string::npos &&
      fsck.output.find("rror") == std::string::npos) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "fsck.exfat -n exits " << fsck.exit_code << ":\n" << fsck.output;
}

std::string dump_field(const std::string& dump, const std::string& name) {
  std::smatch m;
  // `name` is used as regex text, anchored to a line start. Blanks are matched as [ \t], not \s,
  // so an empty value can't swallow the next line; a missing field also gives "".
  if (!std::regex_search(dump, m, std::regex("(^|\\n)" + name + "[ \\t]*:[ \\t]*([^\\n]*)"))) return {};
  return std::regex_replace(std::string(m[2]), std::regex("[ \\t]+$"), "");
}

}  // namespace kelvorn::test
