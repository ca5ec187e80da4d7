// SPDX-License-Identifier: GPL-3.0-or-later
// On a stick the writers read a range that must read as zeros first and write
// only what is not zero yet. Whatever the stick held before, every byte a
// format sets must come out as on a disk that zeroes by its own request: each
// kind is written once on such a disk (its background a pattern, so that every
// sector the writer set, zeros included, stands out) and once on a stick that
// holds a few stray bytes (one per MiB, whole blocks and the last byte of
// every region the writer sets: its inode tables, FATs and bitmaps), one full
// of old data, and one of zeros. The stick's partition must then hold the
// reference's bytes in every sector the reference set, and what it held
// before everywhere else. The same holds where a format run owes the zeros
// and writes them last (deferred_zeros.h): read as zeros meanwhile, and every
// one of them written once the partition is done.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "disk/partition_view.h"
#include "job/cache_push_out.h"
#include "job/deferred_zeros.h"
#include "registry/file_systems.h"
#include "tests/support/memory_device.h"
#include "tests/support/stick_device.h"

namespace kelvorn {
namespace {

constexpr std::uint64_t kMiB = 1ull << 20;
constexpr std::uint64_t kDisk = 80 * kMiB, kOffset = 1 * kMiB, kLength = 64 * kMiB;
constexpr std::uint32_t kSector = 512;

const Seams kFixed{Clock::reproducible_at(1767225600), UuidSource::reproducible_at(1767225600), {}};

DiskGeometryEx disk_of(std::uint64_t bytes) {
  DiskGeometryEx geometry{};
  geometry.Geometry = {static_cast<std::int64_t>(bytes / (255ull * 63 * 512)), RemovableMedia, 255, 63, 512};
  geometry.DiskSize = static_cast<std::int64_t>(bytes);
  return geometry;
}

std::vector<std::uint8_t> bytes_of(const MemoryDevice& device, std::uint64_t at, std::uint64_t length) {
  std::vector<std::uint8_t> bytes(length);
  device.peek(at, bytes.data(), bytes.size());
  return bytes;
}
std::vector<std::uint8_t> partition_bytes(const MemoryDevice& device) { return bytes_of(device, kOffset, kLength); }
// The disk's bytes outside the partition.
std::vector<std::uint8_t> outside_bytes(const MemoryDevice& device) {
  std::vector<std::uint8_t> bytes = bytes_of(device, 0, kOffset);
  const std::vector<std::uint8_t> after = bytes_of(device, kOffset + kLength, kDisk - kOffset - kLength);
  bytes.insert(bytes.end(), after.begin(), after.end());
  return bytes;
}

// Runs of the sectors the reference set: those that differ from its background.
struct SetRun {
  std::uint64_t at, length;
};
std::vector<SetRun> set_runs(const MemoryDevice& reference, const std::vector<std::uint8_t>& bytes) {
  std::vector<SetRun> runs;
  for (std::uint64_t at = 0; at < kLength; at += kSector) {
    bool set = false;
    for (std::uint64_t k = at; k < at + kSector && !set; ++k) set = bytes[k] != reference.background_at(kOffset + k);
    if (!set) continue;
    if (!runs.empty() && runs.back().at + runs.back().length == at) {
      runs.back().length += kSector;
    } else {
      runs.push_back({at, kSector});
    }
  }
  return runs;
}

enum class Before { StrayBytes, OldData, Zeros };

// A stick holding `before`; stray bytes go where the reference's runs lie.
std::unique_ptr<MemoryDevice> stick_holding(Before before, const std::vector<SetRun>& runs) {
  auto device = std::make_unique<MemoryDevice>(
      kDisk, kSector, true, before == Before::OldData ? MemoryDevice::Background::Pattern : MemoryDevice::Background::Zero);
  if (before != Before::StrayBytes) return device;
  const std::uint8_t one = 0x5A;
  for (std::uint64_t at = 0; at < kDisk; at += kMiB) device->poke(at + 777, &one, 1);
  const std::vector<std::uint8_t> block(4096, 0xC3);
  for (const SetRun& run : runs) {
    device->poke(kOffset + run.at + run.length - 1, &one, 1);  // the last byte of the region
    if (run.length >= 3 * block.size()) {
      device->poke(kOffset + run.at, block.data(), block.size());
      device->poke(kOffset + run.at + run.length / 2 / kSector * kSector, block.data(), block.size());
    }
  }
  return device;
}

// The partition holds `expected`, and the rest of the disk what it held.
void expect_bytes(const MemoryDevice& memory, const std::vector<std::uint8_t>& expected,
                  const std::vector<std::uint8_t>& outside_before) {
  const std::vector<std::uint8_t> got = partition_bytes(memory);
  std::uint64_t wrong = 0, first_wrong = kLength;
  for (std::uint64_t k = 0; k < kLength; ++k) {
    if (got[k] == expected[k]) continue;
    if (wrong++ == 0) first_wrong = k;
  }
  EXPECT_EQ(wrong, 0u) << "first at partition byte " << first_wrong;
  EXPECT_TRUE(outside_bytes(memory) == outside_before) << "nothing outside the partition";
}

TEST(StickZeros, EveryByteAFormatSetsComesOutAsOnADiskThatZeroesItself) {
  const DiskGeometryEx disk = disk_of(kDisk);
  for (const FileSystem* kind : file_systems()) {
    SCOPED_TRACE(std::string(kind->name()));
    std::shared_ptr<const PreparedGeometry> prepared;
    ASSERT_FALSE(kind->compute_geometry(kOffset, kLength, disk, &prepared));

    MemoryDevice reference(kDisk, kSector, true, MemoryDevice::Background::Pattern);
    PartitionView reference_view(reference, kOffset, kLength, kSector, kFixed);
    ASSERT_FALSE(kind->write(reference_view, prepared.get(), "STICK", nullptr, {}));
    const std::vector<std::uint8_t> expected_set = partition_bytes(reference);
    const std::vector<SetRun> runs = set_runs(reference, expected_set);
    ASSERT_FALSE(runs.empty());

    for (Before before : {Before::StrayBytes, Before::OldData, Before::Zeros}) {
      SCOPED_TRACE(before == Before::StrayBytes ? "stray bytes" : before == Before::OldData ? "old data" : "zeros");
      auto memory = stick_holding(before, runs);
      std::vector<std::uint8_t> expected = partition_bytes(*memory);
      for (const SetRun& run : runs) {
        std::copy(expected_set.begin() + run.at, expected_set.begin() + run.at + run.length, expected.begin() + run.at);
      }
      const std::vector<std::uint8_t> outside_before = outside_bytes(*memory);
      test::StickDevice stick(*memory, test::usb3_stick());
      PartitionView view(stick, kOffset, kLength, kSector, kFixed);
      ASSERT_FALSE(kind->write(view, prepared.get(), "STICK", nullptr, {}));
      expect_bytes(*memory, expected, outside_before);
      if (before == Before::Zeros) {
        EXPECT_LT(stick.figures().bytes_written, stick.figures().bytes_read / 4) << "zeros found are not written";
      }

      // Owed and written last: the zeros of the partition (less than a push-out) all wait.
      SCOPED_TRACE("zeros owed");
      auto owed_memory = stick_holding(before, runs);
      DeferredZeros owed;
      auto owed_stick = std::make_unique<test::StickDevice>(*owed_memory, test::usb3_stick());
      const test::StickDevice& counted = *owed_stick;
      std::unique_ptr<DiskDevice> deferring = deferring_zeros(std::move(owed_stick), owed);
      PartitionView owed_view(*deferring, kOffset, kLength, kSector, kFixed);
      ASSERT_FALSE(kind->write(owed_view, prepared.get(), "STICK", nullptr, {}));
      const std::uint64_t owed_bytes = owed.owed_bytes(), written_before = counted.figures().bytes_written;
      EXPECT_GT(owed_bytes, 0u);
      EXPECT_LE(owed_bytes, kVerifyPushOut);
      ASSERT_FALSE(owed.settle(*deferring));
      EXPECT_EQ(counted.figures().bytes_written - written_before, owed_bytes) << "the owed zeros, written once";
      expect_bytes(*owed_memory, expected, outside_before);
    }
  }
}

}  // namespace
}  // namespace kelvorn
