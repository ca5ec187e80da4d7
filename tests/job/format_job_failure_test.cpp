// SPDX-License-Identifier: GPL-3.0-or-later
// The Format command's failure paths with recording format entries on memory
// disks: every message, what is (not) written, and backing out.
#include <gtest/gtest.h>

#include "tests/job/job_fixture.h"

namespace kelvorn {
namespace {

using test::JobFixture;
using test::kGiB;
using test::five_partitions;

// The run gets no drive number at all, which is a different case from a number with no disk behind
// it: that one does try to open a device and reports "can't open device".
TEST(FormatJob, NoSelectionOpensNothing) {
  JobFixture f;
  f.run(std::nullopt);
  EXPECT_EQ(f.host.message_texts(), std::vector<std::string>{"Please select Disk"});
  EXPECT_EQ(f.opens, 0);
  EXPECT_TRUE(f.host.questions().empty());
  EXPECT_EQ(f.result.outcome, JobOutcome::Stopped);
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
    // Counts from 1 which call of op is to fail. At 0 nothing is scripted and op is ignored; those
    // rows fail through their drive number or the removable flag instead.
    int nth;
    const char* message;
    // Whether the run got as far as the warning question. Opening, geometry and the medium check
    // come before it, and the first write comes only after a yes.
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
    // Write 1 creates the empty disk and Write 2 sets the layout, so nth picks the step. Both
    // refreshes give the same text, and only the count tells those two rows apart.
    if (c.nth > 0) f.script.fail(c.op, c.nth);
    f.run(c.drive);
    EXPECT_EQ(f.host.message_texts(), std::vector<std::string>{c.message});
    EXPECT_EQ(f.host.questions().size(), c.asked ? 1u : 0u);
    EXPECT_TRUE(f.recorder.calls().empty());
    EXPECT_EQ(f.host.wait_depth(), 0);
    std::vector<std::string> statuses = f.host.statuses();
    // back() on an empty vector is undefined, so this has to be an ASSERT, which leaves the test,
    // and not an EXPECT, which would go on.
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back(), "");
    EXPECT_EQ(f.result.outcome, JobOutcome::Stopped);
    if (!c.asked) {
      EXPECT_TRUE(f.script.writes().empty());
    }
  }
}

// The same fixed disk is refused in the table above with allow_all off; here the run goes through
// to all four partitions of the fixture's default plan.
TEST(FormatJob, ShowAllAcceptsAFixedDisk) {
  JobFixture f;
  f.memory.set_removable(false);
  f.host.allow_all = true;
  f.run();
  EXPECT_EQ(f.result.outcome, JobOutcome::Formatted);
  EXPECT_EQ(f.recorder.calls().size(), 4u);
}

TEST(FormatJob, AFailedPartitionStopsTheWorkerButNotTheRemount) {
  JobFixture f;
  f.plan = five_partitions();
  // Counted from 0, so the second formatter call fails. It is still recorded, which is why the
  // indexes are 0 and 1, while the message counts from 1 and says partition 2.
  f.recorder.fail_at = 1;
  f.run();
  EXPECT_EQ(f.recorder.indexes(), (std::vector<int>{0, 1}));
  // The user is told which partition, that the stick is half-written and what
  // to do; the formatter's own words stay below.
  EXPECT_EQ(f.host.message_texts(),
            std::vector<std::string>{"Partition 2 ext2 (KOLU1) could not be written: the stick is now half-written.\n"
                                     "Check the stick (plug it in again, or into another port), then format it again.\n"
                                     "formatter failed"});
  EXPECT_EQ(f.result.partitions_formatted, 1) << "the first partition only";
  EXPECT_EQ(f.result.outcome, JobOutcome::Failed);
  std::vector<std::string> statuses = f.host.statuses();
  ASSERT_GE(statuses.size(), 2u);
  // The remount status comes after the failure too, and the empty text that clears the line is
  // last, hence size() - 2.
  EXPECT_EQ(statuses[statuses.size() - 2], "Remount Drive ...");
  EXPECT_EQ(statuses.back(), "");
  EXPECT_GE(f.script.count(DeviceOp::Flush), 1);
}

TEST(FormatJob, AFailedFlushIsNoSuccess) {
  JobFixture f;
  // Flushes fail from the first one on. All four formatters have succeeded by then, yet the
  // outcome is Failed and the flush error stands in place of the success message.
  f.script.fail_from(DeviceOp::Flush, 1);
  f.run();
  EXPECT_EQ(f.recorder.calls().size(), 4u);
  EXPECT_EQ(f.host.message_texts(), std::vector<std::string>{"can't flush device"});
  EXPECT_EQ(f.result.outcome, JobOutcome::Failed);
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
    EXPECT_EQ(f.result.outcome, JobOutcome::Cancelled);
  }
  {
    SCOPED_TRACE("sizes dialog cancelled");
    JobFixture f;
    f.plan.different_sizes = true;
    // The callback edits the request before it returns false. The plan must still hold type 0 and
    // "SWAP" afterwards, so edits may reach it only once the dialog is accepted.
    f.host.sizes_dialog = [](SizesRequest& r) {
      r.types[0] = 1;
      r.labels[0] = "CHANGED";
      return false;
    };
    f.run();
    EXPECT_TRUE(f.script.writes().empty());
    EXPECT_TRUE(f.host.message_texts().empty());
    // The sizes step comes before the warning and before any status text, so cancelling there
    // leaves both lists empty.
    EXPECT_TRUE(f.host.statuses().empty());
    EXPECT_TRUE(f.host.questions().empty());
    EXPECT_EQ(f.plan.types[0], 0);
    EXPECT_EQ(f.plan.labels[0], "SWAP");
    EXPECT_EQ(f.result.outcome, JobOutcome::Cancelled);
  }
}

TEST(FormatJob, PlansTheDiskCannotHoldAreRefused) {
  {
    SCOPED_TRACE("fewer cylinders than partitions");
    // Three whole cylinders of 255 * 63 * 512 = 8225280 bytes plus 4096 bytes that do not make up
    // a fourth, against a plan of five partitions.
    JobFixture f(3 * 8225280ull + 4096);
    f.plan = five_partitions();
    f.run();
    ASSERT_EQ(f.host.message_texts().size(), 1u);
    EXPECT_NE(f.host.message_texts()[0].find("too small"), std::string::npos) << f.host.message_texts()[0];
    EXPECT_TRUE(f.host.questions().empty());
    EXPECT_TRUE(f.script.writes().empty());
    EXPECT_EQ(f.result.outcome, JobOutcome::Stopped);
  }
  {
    SCOPED_TRACE("fewer cylinders than partitions, sizes asked: refused before the sizes dialog");
    JobFixture f(3 * 8225280ull + 4096);
    f.plan = five_partitions();
    f.plan.different_sizes = true;
    bool asked = false;
    // The assignment both notes that the dialog was opened and returns true, so if it were shown
    // the run would carry on as if accepted.
    f.host.sizes_dialog = [&](SizesRequest&) { return asked = true; };
    f.run();
    EXPECT_FALSE(asked);
    ASSERT_EQ(f.host.message_texts().size(), 1u);
    EXPECT_EQ(f.host.message_texts()[0],
              "The disk is too small for 5 partitions: it has 3 cylinders, and every partition needs at least one.");
    EXPECT_TRUE(f.host.questions().empty());
    EXPECT_TRUE(f.script.writes().empty());
    EXPECT_EQ(f.result.outcome, JobOutcome::Stopped);
  }
  {
    SCOPED_TRACE("an ext2 slot of no cylinders");
    JobFixture f;
    f.plan.different_sizes = true;
    f.host.sizes_dialog = [](SizesRequest& r) {
      // Moving slot 2's cylinders to slot 3 keeps the total unchanged, so the refusal can only
      // come from the empty slot. Slots count from 0, so the message names partition 3.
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
}  // namespace
}  // namespace kelvorn
