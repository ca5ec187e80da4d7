// SPDX-License-Identifier: GPL-3.0-or-later
// The capacity check on in-process counterfeit disks: the real size found, the
// disk left as found, and the run refused, fitted or failed as asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "base/forwarding_device.h"
#include "job/cache_push_out.h"
#include "job/capacity_check.h"
#include "job/capacity_probe.h"
#include "job/probe_undo.h"
#include "disk/disk.h"
#include "job/format_job.h"
#include "tests/support/counterfeit_device.h"
#include "tests/support/fault_device.h"
#include "tests/support/recording_host.h"
#include "tests/support/device_calls.h"
#include "tests/support/system_tools.h"

namespace kelvorn {
namespace {

constexpr std::uint64_t kMiB = 1ull << 20, kGiB = 1ull << 30;

TEST(CapacityProbe, SpreadsAlignedDistinctBlocksOverTheWholeDisk) {
  for (std::uint64_t capacity : {64 * kMiB, 8 * kGiB + 12345 * 512, 2048 * kGiB}) {
    for (std::uint32_t sector : {512u, 4096u}) {
      const ProbePlan plan = plan_capacity_probe(capacity, sector);
      ASSERT_GE(plan.offsets.size(), 24u);
      EXPECT_LE(plan.offsets.size(), 300u);
      EXPECT_EQ(plan.offsets.front(), 0u);
      EXPECT_EQ(plan.offsets.back(), (capacity / plan.block - 1) * plan.block);
      for (std::size_t k = 0; k < plan.offsets.size(); ++k) {
        EXPECT_EQ(plan.offsets[k] % plan.block, 0u);
        if (k > 0) {
          EXPECT_LT(plan.offsets[k - 1], plan.offsets[k]);
        }
      }
    }
  }
}

TEST(CapacityProbe, AMarkerNamesItsOffsetAndRun) {
  std::vector<std::uint8_t> block(4096);
  fill_probe_marker(block.data(), block.size(), 1 * kGiB, 77);
  std::uint64_t other = 0;
  EXPECT_EQ(read_probe_marker(block.data(), block.size(), 1 * kGiB, 77, &other), ProbeReading::Holds);
  EXPECT_EQ(read_probe_marker(block.data(), block.size(), 0, 77, &other), ProbeReading::Other);
  EXPECT_EQ(other, 1 * kGiB);
  EXPECT_EQ(read_probe_marker(block.data(), block.size(), 1 * kGiB, 78, &other), ProbeReading::Lost);
  block[2000] ^= 1;
  EXPECT_EQ(read_probe_marker(block.data(), block.size(), 1 * kGiB, 77, &other), ProbeReading::Lost);
}

struct Case {
  std::uint64_t claimed, real;
  CounterfeitKind kind;
  std::uint32_t sector;
};

const Case kCases[] = {
    {8 * kGiB, 1 * kGiB, CounterfeitKind::Wrap, 512},      {8 * kGiB, 1 * kGiB, CounterfeitKind::Drop, 4096},
    {64 * kGiB, 7680 * kMiB, CounterfeitKind::Wrap, 4096}, {64 * kGiB, 7680 * kMiB, CounterfeitKind::Drop, 512},
    {2048 * kGiB, 16 * kGiB, CounterfeitKind::Wrap, 512},  {2048 * kGiB, 16 * kGiB, CounterfeitKind::Drop, 512},
    {8 * kGiB, 1000 * kMiB, CounterfeitKind::Wrap, 512},  // no probe where it wraps: a fraction of the period
    // Periods no probe block's multiple meets: the markers turn up out of place in the first MiBs.
    {2 * kGiB, 1 * kGiB + 5 * kMiB, CounterfeitKind::Wrap, 512}, {2 * kGiB, 1 * kGiB + 333 * kMiB, CounterfeitKind::Wrap, 4096},
    {4 * kGiB, 4 * kGiB, CounterfeitKind::Wrap, 512},
};

// Uncached, the blocks reach the medium in the order written (from the end
// backwards); cached, at the flush, lowest first, as the system writes back.
TEST(CapacityCheck, FindsTheRealSizeAndLeavesTheDiskAsFound) {
  for (const Case& c : kCases) {
    for (const bool cached : {false, true}) {
      SCOPED_TRACE(std::to_string(c.claimed >> 20) + " MiB claimed, " + std::to_string(c.real >> 20) + " MiB real, " +
                   (c.kind == CounterfeitKind::Wrap ? "wrap" : "drop") + ", sector " + std::to_string(c.sector) +
                   (cached ? ", cached" : ""));
      CounterfeitDevice device(c.claimed, c.real, c.kind, c.sector, {}, cached);
      const CapacityReport report = check_capacity(device, 0x1234);
      ASSERT_TRUE(report.checked) << report.failure;
      EXPECT_EQ(report.reported, c.claimed);
      EXPECT_LE(report.real, c.real);
      EXPECT_GE(report.real, c.real - c.real / 100);
      EXPECT_EQ(report.genuine(), c.claimed == c.real);
      EXPECT_GT(report.probes, 20);
      EXPECT_EQ(device.storage().first_changed(0, c.real), c.real) << "the probe left a mark";
    }
  }
}

// A format run's check (nothing to put back where the disk is rewritten
// next): the same verdicts from fewer probe blocks (evenly spaced no more
// than the push-out apart); its markers go in ascending order; a genuine disk
// keeps them and no undo file, a counterfeit gets its blocks back.
TEST(CapacityCheck, AFormatRunsCheckLeavesItsMarkersOnlyOnAGenuineDisk) {
  test::TempDir state("format-check");
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.claimed >> 20) + " MiB claimed, " + std::to_string(c.real >> 20) + " MiB real, " +
                 (c.kind == CounterfeitKind::Wrap ? "wrap" : "drop") + ", sector " + std::to_string(c.sector));
    CounterfeitDevice disk(c.claimed, c.real, c.kind, c.sector, "sdz");
    FaultScript script;
    FaultDevice device(disk, script);
    const CapacityReport report = check_capacity(device, 0x4321, {state.path(), {}, false});
    ASSERT_TRUE(report.checked) << report.failure;
    EXPECT_LE(report.real, c.real);
    EXPECT_GE(report.real, c.real - c.real / 100);
    const ProbePlan plan = plan_capacity_probe(c.claimed, c.sector, kCheckPushOut);
    if (c.claimed < 8 * kGiB) {
      EXPECT_LT(plan.offsets.size(), plan_capacity_probe(c.claimed, c.sector).offsets.size());
    }
    std::vector<std::uint64_t> markers;
    for (const DeviceRecord& r : script.writes()) {
      if (r.length == plan.block && markers.size() < plan.offsets.size()) markers.push_back(r.position);
    }
    EXPECT_EQ(markers, plan.offsets) << "the first round's markers, in ascending order";
    EXPECT_TRUE(std::filesystem::is_empty(state.path())) << "an undo file is left";
    if (!report.genuine()) {
      EXPECT_EQ(disk.storage().first_changed(0, c.real), c.real) << "the counterfeit's blocks are not all back";
      continue;
    }
    std::vector<std::uint8_t> block(plan.block);
    for (std::uint64_t at : plan.offsets) {
      disk.storage().peek(at, block.data(), block.size());
      EXPECT_EQ(read_probe_marker(block.data(), block.size(), at, 0x4321, nullptr), ProbeReading::Holds) << at;
    }
  }
}

TEST(CapacityCheck, AFailedRequestGivesNoVerdict) {
  for (DeviceOp op : {DeviceOp::Read, DeviceOp::Write, DeviceOp::Flush}) {
    CounterfeitDevice inner(8 * kGiB, 1 * kGiB, CounterfeitKind::Wrap);
    FaultScript script;
    script.fail_from(op, 2);
    FaultDevice device(inner, script);
    const CapacityReport report = check_capacity(device, 1);
    EXPECT_FALSE(report.checked);
    EXPECT_FALSE(report.genuine());
  }
}

// A request of the cache push-out that fails says why, as every other request
// of the check does.
TEST(CapacityCheck, AFailedPushOutSaysWhy) {
  class PushOutReadFails : public ForwardingDevice {
   public:
    using ForwardingDevice::ForwardingDevice;
    Outcome read_uncached(std::uint64_t position, void* buffer, std::size_t length) override {
      if (length != kMiB) return ForwardingDevice::read_uncached(position, buffer, length);  // a probe block's read
      return system_failure("read at byte " + std::to_string(position) + " of /dev/sdz: Input/output error");
    }
  };
  PushOutReadFails device(std::make_unique<CounterfeitDevice>(256 * kMiB, 256 * kMiB, CounterfeitKind::Wrap, 512, "sdz"));
  const CapacityReport report = check_capacity(device, 1);
  EXPECT_FALSE(report.checked);
  EXPECT_EQ(report.failure, "read at byte 0 of /dev/sdz: Input/output error");
}

// A check whose disk goes away midway (every request failing from some write
// on) leaves its undo file; the next check of the disk puts the blocks back
// first, whatever write the disk went away at. A check asked to stop puts
// them back itself and leaves no undo file.
TEST(CapacityCheck, AStoppedCheckIsPutRightByTheNextOne) {
  test::TempDir state("undo");
  const std::uint64_t size = 256 * kMiB;
  for (int pulled_at : {1, 2, 40, 137, 200}) {
    SCOPED_TRACE("pulled at write " + std::to_string(pulled_at));
    CounterfeitDevice disk(size, size, CounterfeitKind::Wrap, 512, "sdz");
    {
      FaultScript script;
      script.fail_from(DeviceOp::Write, pulled_at);
      FaultDevice pulled(disk, script);
      const CapacityReport report = check_capacity(pulled, 0x51, {state.path(), {}});
      EXPECT_FALSE(report.checked);
    }
    const CapacityReport next = check_capacity(disk, 0x52, {state.path(), {}});
    ASSERT_TRUE(next.checked) << next.failure;
    EXPECT_TRUE(next.genuine());
    EXPECT_EQ(next.left_put_back > 0, pulled_at > 1) << next.left_put_back;
    EXPECT_EQ(disk.storage().first_changed(0, size), size) << "the blocks are not all back";
    EXPECT_TRUE(std::filesystem::is_empty(state.path())) << "an undo file is left";
  }
  for (int asked_at : {1, 5, 100, 160, 300}) {
    SCOPED_TRACE("stop asked at question " + std::to_string(asked_at));
    CounterfeitDevice disk(size, size, CounterfeitKind::Wrap, 512, "sdz");
    int asked = 0;
    const CapacityReport report = check_capacity(disk, 0x53, {state.path(), [&] { return ++asked >= asked_at; }});
    EXPECT_TRUE(report.stopped);
    EXPECT_FALSE(report.checked);
    EXPECT_EQ(disk.storage().first_changed(0, size), size) << "the blocks are not all back";
    EXPECT_TRUE(std::filesystem::is_empty(state.path())) << "an undo file is left";
  }
}

// An undo file the disk shows no marker of (another disk, or a check that
// put everything back before it was stopped) writes nothing and goes.
TEST(CapacityCheck, AnUndoFileWithoutMarkersOnTheDiskWritesNothing) {
  test::TempDir state("undo-other");
  const std::uint64_t size = 256 * kMiB;
  CounterfeitDevice disk(size, size, CounterfeitKind::Wrap, 512, "sdz");
  const std::string path = probe_undo_path(state.path(), disk, size);
  ProbeOriginals originals{0x77, 4096, {0, 4096 * 10}, {std::vector<std::uint8_t>(4096, 0xEE), std::vector<std::uint8_t>(4096, 0xEE)}};
  ASSERT_EQ(keep_probe_originals(path, originals), "");
  const CapacityReport report = check_capacity(disk, 0x78, {state.path(), {}});
  ASSERT_TRUE(report.checked) << report.failure;
  EXPECT_EQ(report.left_put_back, 0);
  EXPECT_EQ(disk.storage().first_changed(0, size), size);
  EXPECT_FALSE(std::filesystem::exists(path));
}

// Windows takes a disk with a system name for one of its physical drives and
// dismounts its volumes before the table: the runs below that write a table
// need the Linux meaning (a block device with nothing mounted).
#ifdef _WIN32
constexpr bool kNamedDisksAreReal = true;
#else
constexpr bool kNamedDisksAreReal = false;
#endif

// A run on drive 3, a counterfeit block device claiming 8 GiB and holding 1 GiB,
// read through a cache as the system's page cache is.
struct CounterfeitRun {
  CounterfeitRun(CounterfeitKind kind, CapacityCheck check, RealSizeChoice choice = RealSizeChoice::NotOffered)
      : device(8 * kGiB, 1 * kGiB, kind, 512, "sdz", true) {
    host.capacity = check;
    host.real_size_choice = choice;
    plan.count = 2;
    plan.types[0] = kTypeFat32;
    plan.types[1] = kTypeExt2;
    const DiskTarget target{DiskSource([this](int, bool) { return std::make_unique<FaultDevice>(device, script); }), 3};
    result = run_format_job(host, plan, target);
  }
  CounterfeitDevice device;
  FaultScript script;
  test::RecordingHost host;
  PartitionPlan plan;
  RunResult result;
};

TEST(CapacityCheck, ACounterfeitIsRefusedBeforeAnythingIsWritten) {
  for (CounterfeitKind kind : {CounterfeitKind::Wrap, CounterfeitKind::Drop}) {
    CounterfeitRun run(kind, CapacityCheck::Refuse);
    EXPECT_EQ(run.result.outcome, JobOutcome::Stopped);
    const std::vector<std::string> messages = run.host.message_texts();
    ASSERT_EQ(messages.size(), 1u);
    // The real size as the list words it (a wrapping stick holds 1 GiB, a dropping one a little less).
    const std::string real = kind == CounterfeitKind::Wrap ? "1.00 GB" : "1023.00 MB";
    EXPECT_EQ(messages[0].substr(0, messages[0].find('\n')),
              "Disk 3 reports 8.00 GB (8.59 GB as sold) but holds only " + real + "!");
    EXPECT_NE(messages[0].find("\nData past its first " + real + " is lost"), std::string::npos);
    EXPECT_EQ(run.device.storage().first_changed(0, 1 * kGiB), 1 * kGiB);
    const std::vector<std::string> statuses = run.host.statuses();
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Checking the capacity of Disk 3 ..."), statuses.end());
  }
}

TEST(CapacityCheck, FittedToTheRealSizeTheRunFormatsAndVerifies) {
  if (kNamedDisksAreReal) GTEST_SKIP() << "a named disk is a physical drive on Windows";
  for (CounterfeitKind kind : {CounterfeitKind::Wrap, CounterfeitKind::Drop}) {
    CounterfeitRun run(kind, CapacityCheck::FitRealSize);
    EXPECT_EQ(run.result.outcome, JobOutcome::Formatted) << ::testing::PrintToString(run.host.message_texts());
    PartitionLayout layout{};
    PhysicalDisk disk{std::make_unique<FaultDevice>(run.device, run.script)};
    ASSERT_TRUE(test::read_layout(disk, &layout));
    for (std::uint32_t k = 0; k < layout.entry_count; ++k) {
      const LayoutEntry& entry = layout.entries[k];
      EXPECT_LE(static_cast<std::uint64_t>(entry.offset + entry.length), 1 * kGiB);
    }
  }
}

// A host that offers the real size with the refusal: declined, the refusal it
// showed is all the user sees and nothing is written; taken, the run formats
// inside the real capacity.
TEST(CapacityCheck, TheRefusalsOwnChoiceStopsOrFitsTheRun) {
  if (kNamedDisksAreReal) GTEST_SKIP() << "a named disk is a physical drive on Windows";
  for (RealSizeChoice choice : {RealSizeChoice::Refused, RealSizeChoice::UseRealSize}) {
    const bool fit = choice == RealSizeChoice::UseRealSize;
    SCOPED_TRACE(fit ? "use the real size" : "refused");
    CounterfeitRun run(CounterfeitKind::Wrap, CapacityCheck::Refuse, choice);
    const std::vector<std::string> events = run.host.events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "offer:1.00 GB"), 1);
    const std::vector<std::string> messages = run.host.message_texts();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0].substr(0, messages[0].find('\n')), "Disk 3 reports 8.00 GB (8.59 GB as sold) but holds only 1.00 GB!");
    if (!fit) {
      EXPECT_EQ(messages.size(), 1u) << ::testing::PrintToString(messages);
      EXPECT_EQ(run.result.outcome, JobOutcome::Stopped);
      EXPECT_EQ(run.device.storage().first_changed(0, 1 * kGiB), 1 * kGiB);
      continue;
    }
    EXPECT_EQ(run.result.outcome, JobOutcome::Formatted) << ::testing::PrintToString(messages);
    // The new layout on the real capacity is shown and asked for again, and
    // the summary names the real size the run used.
    const std::vector<FormatWarning> warnings = run.host.warnings();
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].planned.size(), warnings[1].planned.size());
    std::uint64_t planned = 0;
    for (const PlannedPartition& partition : warnings[1].planned) planned += partition.bytes;
    EXPECT_LE(planned, 1 * kGiB);
    EXPECT_GT(warnings[0].planned[0].bytes, warnings[1].planned[0].bytes);
    EXPECT_EQ(run.result.summary.real_size_limit, 1 * kGiB);
    EXPECT_NE(run_summary_text(run.result.summary).find("\nOnly the first 1.00 GB of the disk are used"),
              std::string::npos);
    PartitionLayout layout{};
    PhysicalDisk disk{std::make_unique<FaultDevice>(run.device, run.script)};
    ASSERT_TRUE(test::read_layout(disk, &layout));
    ASSERT_GT(layout.entry_count, 0u);
    for (std::uint32_t k = 0; k < layout.entry_count; ++k) {
      const LayoutEntry& entry = layout.entries[k];
      EXPECT_LE(static_cast<std::uint64_t>(entry.offset + entry.length), 1 * kGiB);
    }
  }
}

// Without the check, the formatters see their own writes (through the cache)
// and succeed; the verification after the hand-back catches what the disk lost.
TEST(CapacityCheck, UncheckedTheVerificationFailsTheRun) {
  if (kNamedDisksAreReal) GTEST_SKIP() << "a named disk is a physical drive on Windows";
  for (CounterfeitKind kind : {CounterfeitKind::Wrap, CounterfeitKind::Drop}) {
    SCOPED_TRACE(kind == CounterfeitKind::Wrap ? "wrap" : "drop");
    CounterfeitRun run(kind, CapacityCheck::Off);
    EXPECT_EQ(run.result.outcome, JobOutcome::Failed);
    const std::vector<std::string> messages = run.host.message_texts();
    ASSERT_EQ(messages.size(), 1u) << ::testing::PrintToString(messages);
    EXPECT_EQ(messages.back().substr(0, messages.back().find('\n')), "can't verify Disk 3");
    EXPECT_NE(messages.back().find("\nsector "), std::string::npos);
  }
}

}  // namespace
}  // namespace kelvorn
