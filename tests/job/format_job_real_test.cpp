// SPDX-License-Identifier: GPL-3.0-or-later
// The Format command with the real FAT32 and ext2 entries on memory disks
// whose untouched bytes carry a position pattern: the entry indexes the
// formatters see, that nothing outside the table sectors and the partition
// windows changes, and what a failing partition leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "disk/disk.h"
#include "ext2/ext2_file_system.h"
#include "ext2/ext2_records.h"
#include "fat32/fat32_file_system.h"
#include "fat32/fat_records.h"
#include "job/format_job.h"
#include "disk/partition_table.h"
#include "os/disk_namespace.h"
#include "tests/support/fault_device.h"
#include "tests/support/memory_device.h"
#include "tests/support/recording_host.h"
#include "tests/support/device_calls.h"

namespace kelvorn {
namespace {

struct Range {
  std::uint64_t begin, end;
};

struct RealJob {
  RealJob(std::uint64_t size, std::uint32_t sector_size)
      : memory(size, sector_size, true, MemoryDevice::Background::Pattern),
        disks([this](int n, bool) -> std::unique_ptr<DiskDevice> {
          return n == 1 ? std::make_unique<FaultDevice>(memory, script) : nullptr;
        }) {}

  // Runs the job with the real entries, recording the entry index of every call.
  void run(int count, const std::vector<PartitionType>& types) {
    plan.count = count;
    for (int k = 0; k < count; ++k) plan.types[k] = types[k % types.size()];
    auto recorded = [this](const FormatEntry& entry) {
      return [this, entry](RunEvents& h, DiskSession& d, const PartitionJob& j) {
        {
          std::lock_guard<std::mutex> lock(mutex);
          indexes.push_back(j.partition.entry_index);
        }
        return entry(h, d, j);
      };
    };
    result = run_format_job(host, plan, disks, 1, recorded(format_in_session));
  }

  PartitionLayout layout() {
    PhysicalDisk disk;
    PartitionLayout out{};
    EXPECT_TRUE(disk_open(disks, 1, false, &disk) && test::read_layout(disk, &out));
    return out;
  }

  // The windows of the used slots, in slot order.
  std::vector<Range> windows() {
    PartitionLayout l = layout();
    std::vector<Range> out;
    for (int k = 0; k < plan.count; ++k) {
      const LayoutEntry& e = l.entries[slot_entry_index(k, plan.count)];
      out.push_back({static_cast<std::uint64_t>(e.offset),
                     static_cast<std::uint64_t>(e.offset + e.length)});
    }
    return out;
  }

  // Writes GPT headers at sector 1 and at the last sector, as a disk that
  // held a GPT has them.
  void plant_gpt_headers() {
    DeviceInfo info;
    test::device_info(memory, &info);
    std::vector<char> header(info.sector_size, 'x');
    std::memcpy(header.data(), "EFI PART", 8);
    std::size_t moved = 0;
    for (std::uint64_t at : {std::uint64_t{info.sector_size}, info.size_bytes - info.sector_size}) {
      ASSERT_TRUE(ok(memory.seek(at)) && test::device_write(memory, header.data(), header.size(), &moved));
    }
    had_gpt = true;
  }

  // Sector 0, each EBR (one track before its logical partition), the old GPT
  // headers when there were any, and the windows.
  std::vector<Range> allowed() {
    DeviceInfo info;
    test::device_info(memory, &info);
    const std::uint64_t sector = info.sector_size;
    std::vector<Range> out = {{0, sector}};
    if (had_gpt) out.insert(out.end(), {{sector, 2 * sector}, {info.size_bytes - sector, info.size_bytes}});
    std::vector<Range> w = windows();
    for (int k = 3; plan.count > 4 && k < plan.count; ++k) {
      std::uint64_t ebr = w[k].begin - 63ull * sector;
      out.push_back({ebr, ebr + sector});
    }
    out.insert(out.end(), w.begin(), w.end());
    std::sort(out.begin(), out.end(), [](const Range& a, const Range& b) { return a.begin < b.begin; });
    return out;
  }

  // The first changed byte outside the allowed ranges, or the disk size.
  std::uint64_t first_change_outside() {
    DeviceInfo info;
    test::device_info(memory, &info);
    std::uint64_t from = 0;
    for (const Range& r : allowed()) {
      std::uint64_t hit = memory.first_changed(from, r.begin);
      if (hit != r.begin) return hit;
      from = std::max(from, r.end);
    }
    return memory.first_changed(from, info.size_bytes);
  }

  MemoryDevice memory;
  FaultScript script;
  DiskSource disks;
  test::RecordingHost host;
  PartitionPlan plan;
  RunResult result;  // what the last run returned
  std::mutex mutex;
  std::vector<int> indexes;
  bool had_gpt = false;
};

TEST(FormatJobReal, FormattersSeeTheirEntriesAndWriteOnlyInTheirWindows) {
  struct Case {
    int count;
    std::uint32_t sector_size;
    std::vector<int> indexes;
  };
  const Case cases[] = {
      {5, 512, {0, 1, 2, 4, 8}},
      {4, 512, {0, 1, 2, 3}},
      {8, 512, {0, 1, 2, 4, 8, 12, 16, 20}},
      {5, 4096, {0, 1, 2, 4, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " partitions, " << c.sector_size << "-byte sectors");
    RealJob job(c.sector_size == 512 ? 768ull << 20 : 3ull << 30, c.sector_size);
    job.run(c.count, {kTypeFat32, kTypeExt2, kTypeExt2});
    ASSERT_EQ(job.result.outcome, JobOutcome::Formatted) << testing::PrintToString(job.host.message_texts());
    EXPECT_EQ(job.indexes, c.indexes);
    EXPECT_EQ(job.host.message_texts(), std::vector<std::string>{"USB Stick successfully formatted"});
    DeviceInfo info;
    test::device_info(job.memory, &info);
    EXPECT_EQ(job.first_change_outside(), info.size_bytes);
    for (const Range& w : job.windows()) EXPECT_NE(job.memory.first_changed(w.begin, w.end), w.end) << "unformatted";
  }
}

TEST(FormatJobReal, AnOldGptsHeadersAreZeroedAndNothingElseOutsideChanges) {
  for (std::uint32_t sector_size : {512u, 4096u}) {
    SCOPED_TRACE(testing::Message() << sector_size << "-byte sectors");
    RealJob job(sector_size == 512 ? 768ull << 20 : 3ull << 30, sector_size);
    job.plant_gpt_headers();
    job.run(5, {kTypeFat32, kTypeExt2});
    ASSERT_EQ(job.result.outcome, JobOutcome::Formatted) << testing::PrintToString(job.host.message_texts());
    DeviceInfo info;
    test::device_info(job.memory, &info);
    std::vector<char> sector(sector_size);
    std::size_t moved = 0;
    for (std::uint64_t at : {std::uint64_t{sector_size}, info.size_bytes - sector_size}) {
      ASSERT_TRUE(ok(job.memory.seek(at)) && test::device_read(job.memory, sector.data(), sector.size(), &moved));
      EXPECT_EQ(std::vector<char>(sector_size, 0), sector) << "the header at byte " << at << " is still there";
    }
    EXPECT_EQ(job.first_change_outside(), info.size_bytes);
  }
}

// The partitions get their place from the layout the run prepared: once the
// table is written (its second refresh) nothing outside the partitions is read
// and the geometry is not asked again until the hand-back; the disk is
// refreshed only for the table (after the empty table and after the layout),
// then once more when it is handed back.
TEST(FormatJobReal, TheTableIsWrittenOnceAndNeverReadBack) {
  for (int count : {4, 8}) {
    SCOPED_TRACE(testing::Message() << count << " partitions");
    RealJob job(768ull << 20, 512);
    job.run(count, {kTypeFat32, kTypeExt2});
    ASSERT_EQ(job.result.outcome, JobOutcome::Formatted) << testing::PrintToString(job.host.message_texts());
    const std::vector<Range> windows = job.windows();
    int refreshes = 0;
    for (const DeviceRecord& r : job.script.records()) {
      if (r.op == DeviceOp::Flush) break;  // the hand-back, which reads back what was written
      refreshes += r.op == DeviceOp::Refresh;
      if (refreshes < 2) continue;
      const bool in_a_window = std::any_of(windows.begin(), windows.end(), [&](const Range& w) {
        return r.position >= w.begin && r.position < w.end;
      });
      EXPECT_FALSE(r.op == DeviceOp::Read && !in_a_window) << "read at byte " << r.position;
      EXPECT_NE(r.op, DeviceOp::Info) << "the geometry asked again";
    }
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(job.script.count(DeviceOp::Refresh), 3) << "the empty table, the layout and the hand-back";
  }
}

TEST(FormatJobReal, AFailingPartitionLeavesTheLaterOnesUntouched) {
  // A dry run finds the first write into the second partition.
  int nth = 0;
  {
    RealJob dry(768ull << 20, 512);
    dry.run(5, {kTypeFat32, kTypeExt2});
    ASSERT_EQ(dry.result.outcome, JobOutcome::Formatted);
    Range second = dry.windows()[1];
    int writes = 0;
    for (const DeviceRecord& r : dry.script.records()) {
      if (r.op != DeviceOp::Write) continue;
      ++writes;
      if (r.position >= second.begin && r.position < second.end) {
        nth = writes;
        break;
      }
    }
    ASSERT_GT(nth, 0);
  }
  for (Fault fault : {Fault::Error, Fault::Short}) {
    SCOPED_TRACE(fault == Fault::Error ? "failed write" : "short write");
    RealJob job(768ull << 20, 512);
    job.script.fail(DeviceOp::Write, nth, fault);
    job.run(5, {kTypeFat32, kTypeExt2});
    EXPECT_EQ(job.result.outcome, JobOutcome::Failed);
    EXPECT_EQ(job.result.partitions_formatted, 1) << "the first partition only";
    EXPECT_EQ(job.indexes, (std::vector<int>{0, 1}));
    std::vector<std::string> messages = job.host.message_texts();
    ASSERT_EQ(messages.size(), 1u);
    // The user reads which partition, that the stick is half-written and what
    // to do; the writer's own text stays on the line below.
    const std::string first_line = messages[0].substr(0, messages[0].find('\n'));
    EXPECT_EQ(first_line, "Partition 2 ext2 (KOLU1) could not be written: the stick is now half-written.");
    EXPECT_NE(messages[0].find("\nCheck the stick (plug it in again, or into another port), then format it again.\n"),
              std::string::npos) << messages[0];
    EXPECT_GE(std::count(messages[0].begin(), messages[0].end(), '\n'), 2) << "the writer's failure below";
    std::vector<std::string> statuses = job.host.statuses();
    ASSERT_GE(statuses.size(), 2u);
    EXPECT_EQ(statuses[statuses.size() - 2], "Remount Drive ...");
    std::vector<Range> windows = job.windows();
    EXPECT_NE(job.memory.first_changed(windows[0].begin, windows[0].end), windows[0].end);
    for (std::size_t k = 2; k < windows.size(); ++k) {
      EXPECT_EQ(job.memory.first_changed(windows[k].begin, windows[k].end), windows[k].end) << "partition " << k + 1;
    }
  }
}

// A run writes each file system with the geometry it prepared, not one it
// works out again: a prepared geometry changed in ways the disk's own would
// never give (FAT32 heads and sectors per track; ext2's reserved blocks) is
// what lands in the boot sector and the superblock.
TEST(FormatJobReal, TheWriteTakesThePreparedGeometry) {
  for (const bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "changed geometry" : "as prepared");
    RealJob job(768ull << 20, 512);
    job.plan.count = 2;
    job.plan.types[0] = kTypeFat32;
    job.plan.types[1] = kTypeExt2;
    const auto changing = [changed](const FormatEntry& entry) {
      return [changed, entry](RunEvents& h, DiskSession& d, const PartitionJob& j) {
        PreparedPartition partition = j.partition;
        if (const auto* fat = prepared_as<FatPrepared>(partition.geometry.get()); fat && changed) {
          auto other = std::make_shared<FatPrepared>(*fat);
          other->geometry.heads = 16;
          other->geometry.sectors_per_track = 32;
          partition.geometry = other;
        }
        if (const auto* ext2 = prepared_as<Ext2Prepared>(partition.geometry.get()); ext2 && changed) {
          auto other = std::make_shared<Ext2Prepared>(*ext2);
          other->geometry.super.s_r_blocks_count = 1234;
          partition.geometry = other;
        }
        return entry(h, d, {partition, j.geometry, j.window, j.progress});
      };
    };
    job.result = run_format_job(job.host, job.plan, job.disks, 1, changing(format_in_session));
    ASSERT_EQ(job.result.outcome, JobOutcome::Formatted) << testing::PrintToString(job.host.message_texts());
    const std::vector<Range> windows = job.windows();
    FatBootSector boot{};
    Ext2SuperBlock super{};
    std::size_t moved = 0;
    ASSERT_TRUE(ok(job.memory.seek(windows[0].begin)) && test::device_read(job.memory, &boot, sizeof boot, &moved));
    ASSERT_TRUE(ok(job.memory.seek(windows[1].begin + 1024)) && test::device_read(job.memory, &super, sizeof super, &moved));
    EXPECT_EQ(boot.BPB_NumHeads.get(), changed ? 16 : 255);
    EXPECT_EQ(boot.BPB_SecPerTrk.get(), changed ? 32 : 63);
    const std::uint64_t blocks = (windows[1].end - windows[1].begin) / 4096;
    EXPECT_EQ(super.s_r_blocks_count.get(), changed ? 1234u : blocks * 5 / 100);
  }
}

}  // namespace
}  // namespace kelvorn
