// SPDX-License-Identifier: GPL-3.0-or-later
// Counts what one Format run of the default plan asks of its disk: geometry
// requests, partition-table reads (sector 0), writes, flushes, refreshes (a
// flush and a re-read of the partitions) and settle waits. A sparse memory
// disk of 4 GiB stands in for the stick; the figures are the same on any disk.
//
//   bench_run_requests
#include <cstdio>
#include <memory>
#include <string>

#include "disk/plan.h"
#include "job/format_job.h"
#include "tests/support/fault_device.h"
#include "tests/support/memory_device.h"
#include "tests/support/recording_host.h"

namespace {

using namespace kelvorn;

class SettleCounter : public FaultDevice {
 public:
  SettleCounter(DiskDevice& inner, FaultScript& script, int& settles) : FaultDevice(inner, script), settles_(settles) {}
  void settle() override {
    ++settles_;
    FaultDevice::settle();
  }

 private:
  int& settles_;
};

}  // namespace

int main() {
  MemoryDevice memory(4ull << 30);
  FaultScript script;
  int settles = 0;
  const DiskTarget target(DiskSource([&](int, bool) -> std::unique_ptr<DiskDevice> {
                            return std::make_unique<SettleCounter>(memory, script, settles);
                          }),
                          3);
  test::RecordingHost host;
  PartitionPlan plan;
  FormatJobState state;
  run_format_job(host, plan, target, state);
  int table_reads = 0;
  for (const DeviceRecord& r : script.records()) table_reads += r.op == DeviceOp::Read && r.position == 0;
  std::printf("default plan (%d partitions) on a 4 GiB memory disk: %s\n", plan.count,
              state.outcome == JobOutcome::Formatted ? "formatted" : "NOT formatted");
  std::printf("  geometry requests  %d\n", script.count(DeviceOp::Info));
  std::printf("  table reads        %d\n", table_reads);
  std::printf("  writes             %d (and %d zero ranges)\n", script.count(DeviceOp::Write),
              script.count(DeviceOp::ZeroRange));
  std::printf("  flushes            %d\n", script.count(DeviceOp::Flush));
  std::printf("  refreshes          %d (each a flush and a re-read of the partitions)\n",
              script.count(DeviceOp::Refresh));
  std::printf("  settle waits       %d\n", settles);
  return state.outcome == JobOutcome::Formatted ? 0 : 1;
}
