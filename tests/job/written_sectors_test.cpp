// SPDX-License-Identifier: GPL-3.0-or-later
// The verification after the hand-back: what a run wrote to its watched
// sectors, compared with what the medium holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>

#include "job/written_sectors.h"
#include "base/forwarding_device.h"
#include "job/cache_push_out.h"
#include "job/deferred_zeros.h"
#include "content/source_file.h"
#include "tests/support/answered.h"
#include "tests/support/device_calls.h"
#include "tests/support/fault_device.h"
#include "tests/support/memory_device.h"
#include "tests/support/system_tools.h"

namespace kelvorn {
namespace {

TEST(WrittenSectors, ComparesOnlyTheWatchedBytesTheRunWrote) {
  MemoryDevice memory(1 << 20);
  WrittenSectors sectors;
  sectors.watch(0, 512);
  sectors.watch(65536, 2048);
  FaultScript script;
  std::unique_ptr<DiskDevice> device = noting_writes(std::make_unique<FaultDevice>(memory, script), sectors);
  const std::vector<std::uint8_t> data(4096, 0xA5);
  std::size_t moved = 0;
  ASSERT_TRUE(ok(device->seek(65536 + 1024)) && test::device_write(*device, data.data(), 1024, &moved));  // inside the second range
  ASSERT_TRUE(ok(device->seek(4096)) && test::device_write(*device, data.data(), 4096, &moved));          // watched by none
  ASSERT_TRUE(device->zero_range(0, 512));
  EXPECT_EQ(verify_written(*device, 3, 512, 1 << 20, sectors), "");

  // Bytes the run did not write may change; written ones may not.
  const std::uint8_t other = 0x5A;
  memory.poke(65536, &other, 1);
  memory.poke(4096, &other, 1);
  EXPECT_EQ(verify_written(*device, 3, 512, 1 << 20, sectors), "");
  memory.poke(65536 + 1500, &other, 1);
  EXPECT_EQ(verify_written(*device, 3, 512, 1 << 20, sectors), "can't verify Disk 3\nsector 130 reads back other than written");
  memory.poke(65536 + 1500, data.data(), 1);
  memory.poke(7, &other, 1);
  EXPECT_EQ(verify_written(*device, 3, 512, 1 << 20, sectors), "can't verify Disk 3\nsector 0 reads back other than written");
}

TEST(WrittenSectors, AFileCopiedOverAWatchedRangeIsNotedToo) {
  MemoryDevice memory(1 << 20);
  WrittenSectors sectors;
  sectors.watch(65536, 2048);
  FaultScript script;
  std::unique_ptr<DiskDevice> device = noting_writes(std::make_unique<FaultDevice>(memory, script), sectors);
  test::TempDir folder("noted");
  std::ofstream(folder.path() + "/source", std::ios::binary) << std::string(8192, 'C');
  SourceFile source;
  std::string why;
  ASSERT_TRUE(source.open(folder.path() + "/source", &why)) << why;
  ASSERT_TRUE(test::succeeded(device->write_from(source, 0, 3000, 4096, 65536 - 1024)));  // file bytes, then zeros
  EXPECT_EQ(verify_written(*device, 3, 512, 1 << 20, sectors), "");
  const std::uint8_t other = 0x5A;
  memory.poke(65536 + 2000, &other, 1);
  EXPECT_EQ(verify_written(*device, 3, 512, 1 << 20, sectors), "can't verify Disk 3\nsector 131 reads back other than written");
}

TEST(WrittenSectors, AFailedReadIsNoSuccessAndSaysWhy) {
  MemoryDevice memory(1 << 20);
  FaultScript script;
  WrittenSectors sectors;
  sectors.watch(0, 512);
  FaultDevice device(memory, script);
  sectors.note_write(0, std::vector<std::uint8_t>(512, 1).data(), 512);
  script.fail(DeviceOp::Read, 1);
  const std::string message = verify_written(device, 2, 512, 1 << 20, sectors);
  EXPECT_EQ(message.substr(0, message.find('\n')), "can't verify Disk 2");
  EXPECT_NE(message.find('\n'), std::string::npos);
}


// A stick's controller cache in front of its medium: the last `capacity`
// bytes written (by sector, the oldest let go first) are read from the cache,
// whatever the medium kept; a write to the `lost` sector never reaches the
// medium. Every write is listed.
class ControllerCache : public ForwardingDevice {
 public:
  static constexpr std::uint64_t kUnit = 512;
  ControllerCache(std::unique_ptr<MemoryDevice> medium, std::uint64_t capacity, std::uint64_t lost)
      : ForwardingDevice(std::move(medium)), capacity_(capacity / kUnit), lost_(lost) {}

  std::string kernel_name() const override { return "sdz"; }
  bool zeros_by_reading() const override { return true; }
  Outcome seek(std::uint64_t position) override {
    position_ = position;
    return inner().seek(position);
  }
  Result<Moved> write(const void* buffer, std::size_t length) override {
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    writes.push_back({DeviceOp::Write, position_, length});
    for (std::uint64_t at = 0; at < length; at += kUnit) {
      const std::uint64_t unit = (position_ + at) / kUnit;
      if (auto held = held_.find(unit); held != held_.end()) order_.erase(held->second.first);
      held_[unit] = {++written_, std::vector<std::uint8_t>(bytes + at, bytes + at + kUnit)};
      order_[written_] = unit;
      if (order_.size() > capacity_) held_.erase(order_.begin()->second), order_.erase(order_.begin());
      if (unit * kUnit == lost_) continue;
      KELVORN_TRY(inner().seek(unit * kUnit));
      if (!inner().write(bytes + at, kUnit)) return Failure("write failed");
    }
    position_ += length;
    return Moved{length, {}};
  }
  Outcome read_uncached(std::uint64_t position, void* buffer, std::size_t length) override {
    KELVORN_TRY(inner().seek(position));
    if (!inner().read(buffer, length)) return Failure("read failed");
    for (std::uint64_t at = position; at < position + length; at += kUnit) {
      const auto held = held_.find(at / kUnit);
      if (held != held_.end()) std::memcpy(static_cast<std::uint8_t*>(buffer) + (at - position), held->second.second.data(), kUnit);
    }
    return {};
  }

  std::vector<DeviceRecord> writes;

 private:
  std::size_t capacity_;
  std::uint64_t lost_;
  std::uint64_t position_ = 0, written_ = 0;
  std::map<std::uint64_t, std::pair<std::uint64_t, std::vector<std::uint8_t>>> held_;  // sector -> (when, bytes)
  std::map<std::uint64_t, std::uint64_t> order_;                                       // when -> sector
};

// The push-out before the read-back: the zeros the run owes, then the disk's
// first bytes rewritten as they are, a whole cache's worth, none of it on a
// watched sector. So a write the medium lost is seen past a cache of that
// size, the owed zeros are on the medium, and no other byte changes.
TEST(WrittenSectors, ThePushOutWritesTheOwedZerosAndSparesTheWatchedSectors) {
  constexpr std::uint64_t kMiB = 1ull << 20, kDisk = 384 * kMiB, kWatched = 8 * kMiB;
  constexpr std::uint64_t kOwedAt = 16 * kMiB, kOwed = 40 * kMiB;
  for (const bool lost : {false, true}) {
    SCOPED_TRACE(lost ? "a write lost" : "every write kept");
    auto medium = std::make_unique<MemoryDevice>(kDisk, 512, true, MemoryDevice::Background::Pattern);
    const MemoryDevice& bytes = *medium;
    auto cache = std::make_unique<ControllerCache>(std::move(medium), kVerifyPushOut, lost ? kWatched : kDisk);
    ControllerCache& stick = *cache;
    WrittenSectors sectors;
    sectors.watch(0, 512);
    sectors.watch(kWatched, 4096);
    std::unique_ptr<DiskDevice> device = noting_writes(deferring_zeros(std::move(cache), sectors.owed_zeros()), sectors);
    const std::vector<std::uint8_t> data(4096, 0xA5);
    std::size_t moved = 0;
    ASSERT_TRUE(device->reads_as_zeros(kOwedAt, kOwed)) << "the zeros are owed";
    ASSERT_TRUE(ok(device->seek(0)) && test::device_write(*device, data.data(), 4096, &moved));
    ASSERT_TRUE(ok(device->seek(kWatched)) && test::device_write(*device, data.data(), 4096, &moved));
    const std::size_t run_writes = stick.writes.size();

    EXPECT_EQ(verify_written(*device, 3, 512, kDisk, sectors),
              lost ? "can't verify Disk 3\nsector 16384 reads back other than written" : "");
    std::uint64_t pushed = 0;
    for (std::size_t k = run_writes; k < stick.writes.size(); ++k) {
      const DeviceRecord& w = stick.writes[k];
      pushed += w.length;
      EXPECT_TRUE(w.position >= 512 && (w.position + w.length <= kWatched || w.position >= kWatched + 4096))
          << "the push-out wrote a watched sector at " << w.position;
    }
    EXPECT_EQ(pushed, kVerifyPushOut);
    EXPECT_EQ(bytes.first_changed(kOwedAt, kOwedAt + kOwed), kOwedAt) << "the owed zeros are written";
    std::vector<std::uint8_t> owed(kOwed);
    bytes.peek(kOwedAt, owed.data(), owed.size());
    EXPECT_TRUE(std::all_of(owed.begin(), owed.end(), [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(bytes.first_changed(4096, kWatched), kWatched) << "rewritten as they are";
    EXPECT_EQ(bytes.first_changed(kWatched + 4096, kOwedAt), kOwedAt);
    EXPECT_EQ(bytes.first_changed(kOwedAt + kOwed, kDisk), kDisk);
  }
}

}  // namespace
}  // namespace kelvorn
