// SPDX-License-Identifier: GPL-3.0-or-later
// Counts what one Format run of the default plan asks of its disk: geometry
// requests, partition-table reads (sector 0), writes, flushes, refreshes (a
// re-read of the partitions) and settle waits. A sparse memory disk of 4 GiB
// stands in for the stick; the figures are the same on any disk.
//
// Then, where strace is installed, the syncs (fsync, fdatasync) the system
// really gets from kelvorn-cli formatting a sparse 4 GiB image file and, as
// root, a loop device over one.
//
//   bench_run_requests [path/to/kelvorn-cli]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"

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

// The fsync and fdatasync calls of `argv` and its threads, counted by strace; -1 when it could not run.
int syncs_of(std::vector<std::string> argv) {
  const std::string counts = std::filesystem::temp_directory_path() / "kelvorn-bench-syncs.txt";
  argv.insert(argv.begin(), {"strace", "-f", "-c", "-e", "trace=fsync,fdatasync", "-o", counts});
  const kelvorn::bench::ChildRun r = kelvorn::bench::run(argv);
  if (r.status != 0) return -1;
  int syncs = 0;
  std::FILE* in = std::fopen(counts.c_str(), "r");
  if (!in) return -1;
  char line[256];
  while (std::fgets(line, sizeof line, in)) {
    double percent = 0, seconds = 0;
    int usecs = 0, calls = 0;
    char name[64];
    if (std::sscanf(line, "%lf %lf %d %d %63s", &percent, &seconds, &usecs, &calls, name) == 5 &&
        (std::string(name) == "fsync" || std::string(name) == "fdatasync")) {
      syncs += calls;
    }
  }
  std::fclose(in);
  std::filesystem::remove(counts);
  return syncs;
}

void print_system_syncs(const std::string& cli) {
  if (kelvorn::bench::run({"strace", "-V"}).status != 0) {
    std::printf("syncs: skipped (no strace)\n");
    return;
  }
  const std::string image = kelvorn::bench::sparse_temp_image("syncs", 4ull << 30);
  const std::string settings = std::filesystem::temp_directory_path() / "kelvorn-bench-no-settings.ini";
  std::printf("syncs the system gets from kelvorn-cli, default plan on 4 GiB:\n");
  std::printf("  image file         %d\n", syncs_of({cli, "format", "--image", image, "--yes", "--settings", settings}));
  if (::geteuid() == 0) {
    const std::string loop = kelvorn::bench::attach_loop(image, false);
    if (!loop.empty()) {
      std::printf("  loop device        %d\n",
                  syncs_of({cli, "format", "--device", loop, "--all", "--yes", "--settings", settings}));
      kelvorn::bench::detach_loop(loop);
    }
  }
  std::filesystem::remove(image);
}

}  // namespace

int main(int argc, char** argv) {
  MemoryDevice memory(4ull << 30);
  FaultScript script;
  int settles = 0;
  const DiskTarget target(DiskSource([&](int, bool) -> std::unique_ptr<DiskDevice> {
                            return std::make_unique<SettleCounter>(memory, script, settles);
                          }),
                          3);
  test::RecordingHost host;
  PartitionPlan plan;
  RunResult result;
  result = run_format_job(host, plan, target);
  int table_reads = 0;
  for (const DeviceRecord& r : script.records()) table_reads += r.op == DeviceOp::Read && r.position == 0;
  std::printf("default plan (%d partitions) on a 4 GiB memory disk: %s\n", plan.count,
              result.outcome == JobOutcome::Formatted ? "formatted" : "NOT formatted");
  std::printf("  geometry requests  %d\n", script.count(DeviceOp::Info));
  std::printf("  table reads        %d\n", table_reads);
  std::printf("  writes             %d (and %d zero ranges)\n", script.count(DeviceOp::Write),
              script.count(DeviceOp::ZeroRange));
  std::printf("  flushes            %d\n", script.count(DeviceOp::Flush));
  std::printf("  refreshes          %d (re-reads of the partitions)\n", script.count(DeviceOp::Refresh));
  std::printf("  settle waits       %d\n\n", settles);
  print_system_syncs(argc > 1 ? argv[1] : kelvorn::bench::default_cli());
  return result.outcome == JobOutcome::Formatted ? 0 : 1;
}
