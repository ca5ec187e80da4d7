// The Format command's logic with recording format entries on memory disks:
// the order of its steps, every message, the worker's slot mapping, the
// failure paths, and that nothing is written when the user backs out.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "job/disk.h"
#include "job/format_job.h"
#include "job/partition_table.h"
#include "platform/disk_namespace.h"
#include "platform/fault_device.h"
#include "platform/memory_device.h"
#include "tests/support/recording_host.h"

namespace kelvorn {
namespace {

using test::RecordingHost;

constexpr std::uint64_t kGiB = 1ull << 30;

struct EntryCall {
  int drive;
  int entry_index;
  std::string label;
  bool ext2;
  std::uint8_t table_type;  // the type code the entry found in its layout entry
};

// Format entries that do what a real one does first (open the disk, read the
// layout back, find their entry) and record the call; the call with index
// `fail_at` (0-based) fails with a message.
class RecordingEntries {
 public:
  int fail_at = -1;

  FormatEntries entries() {
    return {[this](FormatterHost& h, int d, int o, const std::string& l) { return call(h, d, o, l, false); },
            [this](FormatterHost& h, int d, int o, const std::string& l) { return call(h, d, o, l, true); }};
  }
  std::vector<EntryCall> calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  std::vector<int> indexes() {
    std::vector<int> out;
    for (const EntryCall& c : calls()) out.push_back(c.entry_index);
    return out;
  }

 private:
  bool call(FormatterHost& host, int drive, int entry_index, const std::string& label, bool ext2) {
    PhysicalDisk disk;
    DriveLayoutInformationEx layout{};
    std::uint8_t type = 0;
    if (disk_open(drive, true, &disk) && disk_get_layout(disk, &layout) && entry_index < kLayoutEntries) {
      type = layout.PartitionEntry[entry_index].Mbr.PartitionType;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back({drive, entry_index, label, ext2, type});
    if (static_cast<int>(calls_.size()) - 1 == fail_at) {
      host.show_message("formatter failed");
      return false;
    }
    return true;
  }
  std::mutex mutex_;
  std::vector<EntryCall> calls_;
};

// Drive 3 is a memory disk behind a fault-injecting wrapper; the other numbers name no disk.
struct JobFixture {
  explicit JobFixture(std::uint64_t size = kGiB, MemoryDevice::Background background = MemoryDevice::Background::Zero)
      : memory(size, 512, true, background),
        provider([this](int n, bool) -> std::unique_ptr<DiskDevice> {
          ++opens;
          if (n != 3) return nullptr;
          return std::make_unique<FaultDevice>(memory, script);
        }) {}

  void run(std::optional<int> selection = 3) {
    run_format_job(host, plan, selection, state, recorder.entries());
  }

  MemoryDevice memory;
  FaultScript script;
  int opens = 0;
  ScopedDriveProvider provider;
  RecordingHost host;
  PartitionPlan plan;
  FormatJobState state;
  RecordingEntries recorder;
};

PartitionPlan five_partitions() {
  PartitionPlan plan;
  plan.count = 5;
  return plan;
}

TEST(FormatJob, FivePartitionsRunInOrderThroughTheirLayoutEntries) {
  JobFixture f;
  f.plan = five_partitions();
  f.run();

  EXPECT_EQ(f.recorder.indexes(), (std::vector<int>{0, 1, 2, 4, 8}));
  std::vector<EntryCall> calls = f.recorder.calls();
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_FALSE(calls[0].ext2);
  EXPECT_EQ(calls[0].table_type, 0x0B);
  for (int k = 1; k < 5; ++k) {
    EXPECT_TRUE(calls[k].ext2);
    EXPECT_EQ(calls[k].table_type, 0x83);
    EXPECT_EQ(calls[k].drive, 3);
  }
  EXPECT_EQ(calls[4].label, "KOLU4");

  EXPECT_EQ(f.host.questions(),
            std::vector<std::string>{"WARNING: All data on Disk 3 will be deleted!\r\nDo you really want to format Disk 3 ?"});
  EXPECT_EQ(f.host.statuses(),
            (std::vector<std::string>{"Writing Partition Table ...", "Formatting Partition 1 FAT32 (SWAP) ...",
                                      "Formatting Partition 2 ext2 (KOLU1) ...", "Formatting Partition 3 ext2 (KOLU2) ...",
                                      "Formatting Partition 4 ext2 (KOLU3) ...", "Formatting Partition 5 ext2 (KOLU4) ...",
                                      "Remount Drive ...", ""}));
  ASSERT_EQ(f.host.messages().size(), 1u);
  EXPECT_EQ(f.host.messages()[0].text, "USB Stick successfully formatted");
  EXPECT_EQ(f.host.messages()[0].icon, MessageIcon::Information);
  EXPECT_EQ(f.state.worker_result.load(), 1);
  EXPECT_EQ(f.state.outcome, JobOutcome::Formatted);
  EXPECT_EQ(f.host.wait_depth(), 0);

  // The window is disabled only around the worker, and the disk is flushed after it.
  std::vector<std::string> events = f.host.events();
  auto at = [&](const std::string& e) { return std::find(events.begin(), events.end(), e) - events.begin(); };
  EXPECT_LT(at("disable"), at("status:Formatting Partition 1 FAT32 (SWAP) ..."));
  EXPECT_LT(at("status:Formatting Partition 5 ext2 (KOLU4) ..."), at("enable"));
  EXPECT_LT(at("enable"), at("status:Remount Drive ..."));
  EXPECT_GE(f.script.count(DeviceOp::Flush), 1);

  // The table on the disk is the equal split of the plan.
  PhysicalDisk disk;
  DriveLayoutInformationEx written{}, expected{};
  ASSERT_TRUE(disk_open(3, false, &disk));
  DiskGeometryEx geometry;
  ASSERT_TRUE(disk_get_geometry(disk, &geometry));
  ASSERT_TRUE(disk_get_layout(disk, &written));
  std::uint8_t types[8];
  std::int32_t cylinders[8] = {};
  slot_mbr_types(f.plan, types);
  for (int k = 0; k < 5; ++k) cylinders[k] = equal_split(geometry.Geometry.Cylinders, 5);
  build_layout(5, types, cylinders, geometry.Geometry, &expected);
  ASSERT_EQ(written.PartitionCount, expected.PartitionCount);
  for (std::uint32_t o = 0; o < expected.PartitionCount; ++o) {
    EXPECT_EQ(written.PartitionEntry[o].Mbr.PartitionType, expected.PartitionEntry[o].Mbr.PartitionType) << o;
    EXPECT_EQ(written.PartitionEntry[o].StartingOffset, expected.PartitionEntry[o].StartingOffset) << o;
    EXPECT_EQ(written.PartitionEntry[o].PartitionLength, expected.PartitionEntry[o].PartitionLength) << o;
  }
}

TEST(FormatJob, SlotMappingForEveryCount) {
  for (int n = 1; n <= 8; ++n) {
    JobFixture f;
    f.plan.count = n;
    f.run();
    std::vector<int> expected;
    for (int k = 0; k < n; ++k) expected.push_back(k < 3 || n <= 4 ? k : 4 * k - 8);
    EXPECT_EQ(f.recorder.indexes(), expected) << n;
    for (const EntryCall& c : f.recorder.calls()) EXPECT_EQ(c.table_type, c.ext2 ? 0x83 : 0x0B) << n;
    EXPECT_EQ(f.state.outcome, JobOutcome::Formatted) << n;
  }
}

TEST(FormatJob, NoSelectionOpensNothing) {
  JobFixture f;
  f.run(std::nullopt);
  EXPECT_EQ(f.host.message_texts(), std::vector<std::string>{"Please select Disk"});
  EXPECT_EQ(f.opens, 0);
  EXPECT_TRUE(f.host.questions().empty());
  EXPECT_EQ(f.state.outcome, JobOutcome::Stopped);
}

// Failures before the worker: one message, the status line cleared, the cursor
// back, no formatter called, and (before the table) nothing written.
TEST(FormatJob, FailuresBeforeTheWorker) {
  struct Case {
    const char* name;
    int drive;
    bool removable;
    bool show_all;
    DeviceOp op;
    int nth;
    const char* message;
    bool asked;
  };
  const Case cases[] = {
      {"no such disk", 5, true, false, DeviceOp::Info, 0, "can't open device", false},
      {"no geometry", 3, true, false, DeviceOp::Info, 1, "can't get drive geometry", false},
      {"fixed disk", 3, false, false, DeviceOp::Info, 0, "Selected Disk is not a removable medium", false},
      {"create disk", 3, true, false, DeviceOp::Write, 1, "can't create disk", true},
      {"first refresh", 3, true, false, DeviceOp::Refresh, 1, "can't update disk properties", true},
      {"set layout", 3, true, false, DeviceOp::Write, 2, "can't write partition table", true},
      {"second refresh", 3, true, false, DeviceOp::Refresh, 2, "can't update disk properties", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JobFixture f;
    f.memory.set_removable(c.removable);
    f.host.allow_all = c.show_all;
    if (c.nth > 0) f.script.fail(c.op, c.nth);
    f.run(c.drive);
    EXPECT_EQ(f.host.message_texts(), std::vector<std::string>{c.message});
    EXPECT_EQ(f.host.questions().size(), c.asked ? 1u : 0u);
    EXPECT_TRUE(f.recorder.calls().empty());
    EXPECT_EQ(f.host.wait_depth(), 0);
    std::vector<std::string> statuses = f.host.statuses();
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back(), "");
    EXPECT_EQ(f.state.outcome, JobOutcome::Stopped);
    if (!c.asked) {
      EXPECT_TRUE(f.script.writes().empty());
    }
  }
}

TEST(FormatJob, ShowAllAcceptsAFixedDisk) {
  JobFixture f;
  f.memory.set_removable(false);
  f.host.allow_all = true;
  f.run();
  EXPECT_EQ(f.state.outcome, JobOutcome::Formatted);
  EXPECT_EQ(f.recorder.calls().size(), 4u);
}

TEST(FormatJob, AFailedPartitionStopsTheWorkerButNotTheRemount) {
  JobFixture f;
  f.plan = five_partitions();
  f.recorder.fail_at = 1;
  f.run();
  EXPECT_EQ(f.recorder.indexes(), (std::vector<int>{0, 1}));
  EXPECT_EQ(f.host.message_texts(), std::vector<std::string>{"formatter failed"});
  EXPECT_EQ(f.state.worker_result.load(), 2);
  EXPECT_EQ(f.state.outcome, JobOutcome::Failed);
  std::vector<std::string> statuses = f.host.statuses();
  ASSERT_GE(statuses.size(), 2u);
  EXPECT_EQ(statuses[statuses.size() - 2], "Remount Drive ...");
  EXPECT_EQ(statuses.back(), "");
  EXPECT_GE(f.script.count(DeviceOp::Flush), 1);
}

TEST(FormatJob, AFailedFlushIsNoSuccess) {
  JobFixture f;
  f.script.fail_from(DeviceOp::Flush, 1);
  f.run();
  EXPECT_EQ(f.recorder.calls().size(), 4u);
  EXPECT_EQ(f.host.message_texts(), std::vector<std::string>{"can't flush device"});
  EXPECT_EQ(f.state.outcome, JobOutcome::Failed);
}

TEST(FormatJob, BackingOutWritesNothing) {
  {
    SCOPED_TRACE("warning answered No");
    JobFixture f;
    f.host.answer_yes = false;
    f.run();
    EXPECT_TRUE(f.script.writes().empty());
    EXPECT_TRUE(f.host.message_texts().empty());
    EXPECT_TRUE(f.recorder.calls().empty());
    EXPECT_EQ(f.state.outcome, JobOutcome::Cancelled);
  }
  {
    SCOPED_TRACE("sizes dialog cancelled");
    JobFixture f;
    f.plan.different_sizes = true;
    f.host.sizes_dialog = [](SizesRequest& r) {
      r.types[0] = 1;
      r.labels[0] = "CHANGED";
      return false;
    };
    f.run();
    EXPECT_TRUE(f.script.writes().empty());
    EXPECT_TRUE(f.host.message_texts().empty());
    EXPECT_TRUE(f.host.statuses().empty());
    EXPECT_TRUE(f.host.questions().empty());
    EXPECT_EQ(f.plan.types[0], 0);
    EXPECT_EQ(f.plan.labels[0], "SWAP");
    EXPECT_EQ(f.state.outcome, JobOutcome::Cancelled);
  }
}

TEST(FormatJob, SizesDialogSizesTypesAndLabelsReachTheTableAndThePlan) {
  JobFixture f;  // 1 GiB: 130 cylinders of 8225280 bytes
  f.plan.different_sizes = true;
  SizesRequest seen;
  f.host.sizes_dialog = [&](SizesRequest& r) {
    seen = r;
    r.sizes[0] = 10;
    r.sizes[1] = 20;
    r.sizes[2] = 30;
    r.sizes[3] = 128 - 60;
    r.types[1] = 0;
    r.labels[1] = "DATA";
    return true;
  };
  f.run();
  EXPECT_EQ(seen.count, 4);
  EXPECT_EQ(seen.bytes_per_cylinder, 8225280);
  EXPECT_EQ(seen.sizes[0], 32);
  EXPECT_EQ(seen.sizes[3], 32);
  EXPECT_EQ(seen.sizes[4], 0);
  EXPECT_EQ(seen.labels[0], "SWAP");
  EXPECT_EQ(seen.types[1], 1);

  EXPECT_EQ(f.plan.types[1], 0);
  EXPECT_EQ(f.plan.labels[1], "DATA");
  std::vector<EntryCall> calls = f.recorder.calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_FALSE(calls[1].ext2);
  EXPECT_EQ(calls[1].table_type, 0x0B);
  EXPECT_EQ(calls[1].label, "DATA");

  PhysicalDisk disk;
  DriveLayoutInformationEx layout{};
  ASSERT_TRUE(disk_open(3, false, &disk));
  ASSERT_TRUE(disk_get_layout(disk, &layout));
  const std::int64_t cylinder = 8225280;
  EXPECT_EQ(layout.PartitionEntry[0].PartitionLength, 10 * cylinder - 32256);
  EXPECT_EQ(layout.PartitionEntry[1].StartingOffset, 10 * cylinder);
  EXPECT_EQ(layout.PartitionEntry[1].PartitionLength, 20 * cylinder);
  EXPECT_EQ(layout.PartitionEntry[3].PartitionLength, 68 * cylinder);
}

// Plans the disk cannot hold are refused with a reason before anything is written.
TEST(FormatJob, PlansTheDiskCannotHoldAreRefused) {
  {
    SCOPED_TRACE("fewer cylinders than partitions");
    JobFixture f(3 * 8225280ull + 4096);
    f.plan = five_partitions();
    f.run();
    ASSERT_EQ(f.host.message_texts().size(), 1u);
    EXPECT_NE(f.host.message_texts()[0].find("too small"), std::string::npos) << f.host.message_texts()[0];
    EXPECT_TRUE(f.host.questions().empty());
    EXPECT_TRUE(f.script.writes().empty());
    EXPECT_EQ(f.state.outcome, JobOutcome::Stopped);
  }
  {
    SCOPED_TRACE("an ext2 slot of no cylinders");
    JobFixture f;
    f.plan.different_sizes = true;
    f.host.sizes_dialog = [](SizesRequest& r) {
      r.sizes[3] += r.sizes[2];
      r.sizes[2] = 0;
      return true;
    };
    f.run();
    ASSERT_EQ(f.host.message_texts().size(), 1u);
    EXPECT_NE(f.host.message_texts()[0].find("Partition 3"), std::string::npos) << f.host.message_texts()[0];
    EXPECT_TRUE(f.script.writes().empty());
    EXPECT_TRUE(f.recorder.calls().empty());
  }
}

// The job itself writes only the table sectors: sector 0 and one EBR per logical partition.
TEST(FormatJob, WritesOnlyTheTableSectors) {
  JobFixture f(kGiB, MemoryDevice::Background::Pattern);
  f.plan.count = 8;
  f.run();
  ASSERT_EQ(f.state.outcome, JobOutcome::Formatted);
  PhysicalDisk disk;
  DriveLayoutInformationEx layout{};
  ASSERT_TRUE(disk_open(3, false, &disk));
  ASSERT_TRUE(disk_get_layout(disk, &layout));
  std::vector<std::uint64_t> table_sectors = {0};
  for (int k = 3; k < 8; ++k) {
    table_sectors.push_back((layout.PartitionEntry[slot_entry_index(k, 8)].StartingOffset - 32256) / 512);
  }
  std::uint64_t from = 0;
  for (std::uint64_t sector : table_sectors) {
    EXPECT_EQ(f.memory.first_changed(from, sector * 512), sector * 512);
    from = sector * 512 + 512;
  }
  EXPECT_EQ(f.memory.first_changed(from, kGiB), kGiB);
}

}  // namespace
}  // namespace kelvorn
