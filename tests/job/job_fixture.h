// SPDX-License-Identifier: GPL-3.0-or-later
// A memory disk behind a fault-injecting wrapper as drive 3, a recording
// host, and format entries that open the disk, find their layout entry and
// record the call: what the format job's tests run against.
#pragma once

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "disk/disk.h"
#include "job/format_job.h"
#include "os/disk_namespace.h"
#include "tests/support/fault_device.h"
#include "tests/support/memory_device.h"
#include "tests/support/recording_host.h"
#include "tests/support/device_calls.h"

namespace kelvorn::test {

constexpr std::uint64_t kGiB = 1ull << 30;

struct EntryCall {
  int drive;
  int entry_index;
  std::string label;
  bool ext2;
  std::uint8_t table_type;  // the type code the entry found in its layout entry
};

// Format entries that do what a real one does first (read the layout back
// from the run's disk, find their entry) and record the call; the call with index
// `fail_at` (0-based) fails with a message.
class RecordingEntries {
 public:
  int fail_at = -1;

  FormatEntry entries() {
    return [this](RunEvents& h, DiskSession& d, const PartitionJob& j) {
      return call(h, d, j.partition.entry_index, j.partition.label, is_ext2(j.partition.filesystem));
    };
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
  bool call(RunEvents& host, DiskSession& session, int entry_index, const std::string& label, bool ext2) {
    PartitionLayout layout{};
    std::uint8_t type = 0;
    if (test::read_layout(session.disk(), &layout) && entry_index < kLayoutEntries) {
      type = layout.entries[entry_index].mbr_type;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back({session.drive_number(), entry_index, label, ext2, type});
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
  explicit JobFixture(std::uint64_t size = kGiB, MemoryDevice::Background background = MemoryDevice::Background::Zero,
                      std::uint32_t sector_size = 512)
      : memory(size, sector_size, true, background),
        disks([this](int n, bool) -> std::unique_ptr<DiskDevice> {
          ++opens;
          if (n != 3) return nullptr;
          return std::make_unique<FaultDevice>(memory, script);
        }) {}

  void run(std::optional<int> selection = 3) {
    result = run_format_job(host, plan, disks, selection, recorder.entries());
  }

  MemoryDevice memory;
  FaultScript script;
  int opens = 0;
  DiskSource disks;
  RecordingHost host;
  PartitionPlan plan;
  RunResult result;  // what the last run returned
  RecordingEntries recorder;
};

inline PartitionPlan five_partitions() {
  PartitionPlan plan;
  plan.count = 5;
  return plan;
}

}  // namespace kelvorn::test
