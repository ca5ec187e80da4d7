// SPDX-License-Identifier: GPL-3.0-or-later
// The capacity check on its own ("Check capacity..."): asked first, run with
// the status line saying so, the disk left as found, and the verdict with its
// figures in one message; disks it does not check are named with the reason.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/size_text.h"
#include "job/capacity_job.h"
#include "tests/support/counterfeit_device.h"
#include "tests/support/fault_device.h"
#include "tests/support/recording_host.h"

namespace kelvorn {
namespace {

constexpr std::uint64_t kGiB = 1ull << 30;

TEST(CapacityJob, ChecksAskingFirstAndLeavesTheDiskAsFound) {
  struct Case {
    const char* name;
    std::uint64_t claimed, real;
    std::string kernel_name;
    bool answer_yes;
    int fail_reads_from;  // 0: none
    CapacityOutcome outcome;
    std::string first_line;  // of the one message; empty: none
    MessageIcon icon;
  };
  const Case cases[] = {
      {"counterfeit", 8 * kGiB, 1 * kGiB, "sdz", true, 0, CapacityOutcome::Counterfeit,
       "Disk 3 reports 8.00 GB (8.59 GB as sold) but holds only 1.00 GB!", MessageIcon::Warning},
      {"genuine", 4 * kGiB, 4 * kGiB, "sdz", true, 0, CapacityOutcome::Genuine,
       "Disk 3 holds the capacity it reports.", MessageIcon::Information},
      {"declined", 8 * kGiB, 1 * kGiB, "sdz", false, 0, CapacityOutcome::Cancelled, "", MessageIcon::None},
      {"image file", 8 * kGiB, 1 * kGiB, "", true, 0, CapacityOutcome::Stopped,
       "Disk 3 is an image file: not checked", MessageIcon::None},
      {"failing disk", 8 * kGiB, 1 * kGiB, "sdz", true, 3, CapacityOutcome::Stopped,
       "can't check the capacity of Disk 3", MessageIcon::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CounterfeitDevice device(c.claimed, c.real, CounterfeitKind::Wrap, 512, c.kernel_name, true);
    FaultScript script;
    if (c.fail_reads_from) script.fail_from(DeviceOp::Read, c.fail_reads_from);
    test::RecordingHost host;
    host.answer_yes = c.answer_yes;
    const DiskTarget target{DiskSource([&](int, bool) { return std::make_unique<FaultDevice>(device, script); }), 3};
    EXPECT_EQ(run_capacity_job(host, target), c.outcome);

    const auto messages = host.messages();
    if (c.first_line.empty()) {
      EXPECT_TRUE(messages.empty());
    } else {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0].text.substr(0, messages[0].text.find_first_of("\n")), c.first_line) << messages[0].text;
      EXPECT_EQ(messages[0].icon, c.icon);
    }
    const bool checked = c.outcome == CapacityOutcome::Genuine || c.outcome == CapacityOutcome::Counterfeit;
    if (checked) {
      EXPECT_NE(messages[0].text.find("\n\nReported capacity: " + size_text(c.claimed) +
                                      "\nReal capacity: "),
                std::string::npos);
      EXPECT_NE(messages[0].text.find("\n\nA quick check of "), std::string::npos);
    }
    const std::vector<std::string> statuses = host.statuses();
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "Checking the capacity of Disk 3 ..."),
              checked || c.fail_reads_from ? 1 : 0);
    EXPECT_EQ(host.questions().size(), c.kernel_name.empty() ? 0u : 1u);
    if (!host.questions().empty()) {
      EXPECT_EQ(host.questions()[0].substr(0, 37), "Check the capacity of Disk 3?\nIts vol");
    }
    if (!statuses.empty()) {
      EXPECT_EQ(statuses.back(), "");
    }
    EXPECT_EQ(device.storage().first_changed(0, c.real), c.real) << "the check left a mark";
  }
}

// The report says what the check is: a quick one of a few probe blocks, not a
// thorough test.
TEST(CapacityJob, TheReportNamesBothSizesTheBlocksAndTheTime) {
  CapacityReport report;
  report.checked = true;
  report.reported = 8000000000;  // a stick sold as 8 GB
  report.real = 1000000000;
  report.probes = 212;
  EXPECT_EQ(capacity_report_text(2, report, 1.234),
            "Disk 2 reports 7.45 GB (8.00 GB as sold) but holds only 953.67 MB!\n\nReported capacity: 7.45 GB\n"
            "Real capacity: 953.67 MB\n\nA quick check of 212 probe blocks in 1.23 s, spread over the disk: it finds a "
            "disk that holds less than it reports, not a thorough test of every sector.");
}

}  // namespace
}  // namespace kelvorn
