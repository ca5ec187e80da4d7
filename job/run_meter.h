// SPDX-License-Identifier: GPL-3.0-or-later
// A run's bytes, counted where they reach the disk: every read, write and
// zeroed range of the run's device, against the bytes planned for each step
// (the capacity check, the table, each partition, the read-back), so that the
// bar moves by bytes whatever a step writes, with the speed and the time left
// once they are known. The meter also refuses the disk's writes once the user
// asked the run to stop, where the run stops between large writes (inside a
// partition), so that the writer ends at once and the run says what state the
// disk is in.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/disk_device.h"
#include "base/stopwatch.h"
#include "job/run_events.h"

namespace kelvorn {

struct PreparedRun;

// The steps of a run in the order they come, each with its planned bytes.
enum class RunStep { Check, Table, Partition, ReadBack };

// Why a write is refused once the run was asked to stop (a writer's failure's reason).
constexpr const char* kCancelledWrite = "the run was cancelled";

class RunMeter {
 public:
  RunMeter(RunEvents& events, const Stopwatch& stopwatch) : events_(events), stopwatch_(stopwatch) {}

  // The planned bytes: the check's (0 when none runs), the table's, one entry
  // per partition, the read-back's.
  void plan(std::uint64_t check, std::uint64_t table, const std::vector<std::uint64_t>& partitions,
            std::uint64_t read_back);
  // Counting begins (after the warning): the clock starts.
  void start();
  bool started() const { return started_.load(); }
  // A step begins (partition `index` for RunStep::Partition): everything planned
  // before it counts as done, whatever was counted.
  void begin(RunStep step, int index = 0);
  // Whether writes are refused once the user asked to stop (on for the
  // partitions; the check and the read-back put the disk right and go on).
  void refuse_writes_when_cancelled(bool on) { refusing_.store(on); }
  bool refuses_writes() const { return refusing_.load() && events_.cancel_requested(); }

  // The device's transfers (`moved`: read or written; else zeroed by a request).
  void count(std::uint64_t bytes, bool moved);

  // The figures now.
  RunProgress progress() const;
  double seconds() const;

 private:
  std::uint64_t planned_before(std::size_t step) const;
  void tell(bool always);

  RunEvents& events_;
  Stopwatch stopwatch_;
  std::atomic<bool> started_{false};
  std::atomic<bool> refusing_{false};
  mutable std::mutex mutex_;
  std::vector<std::uint64_t> planned_;  // check, table, partitions..., read-back
  std::size_t step_ = 0;
  std::uint64_t step_counted_ = 0;
  std::uint64_t moved_ = 0;
  double start_seconds_ = 0;
  double told_seconds_ = -1;
  std::uint64_t told_permille_ = ~0ull;
};

// The planned bytes of a prepared run's partitions: each one's file-system
// metadata and its files' room.
std::vector<std::uint64_t> planned_partition_bytes(const PreparedRun& prepared);
// The check's planned bytes on a disk of `disk_size`, and the read-back's
// (`block_device`: the stick's cache is pushed out, else the watched sectors only).
std::uint64_t planned_check_bytes(std::uint64_t disk_size);
std::uint64_t planned_table_bytes();
std::uint64_t planned_read_back_bytes(std::uint64_t disk_size, bool block_device);

// The run's disk wrapped so that `meter` (which must outlive it) counts its
// transfers and, when it says so, refuses its writes.
std::unique_ptr<DiskDevice> counting_bytes(std::unique_ptr<DiskDevice> device, RunMeter& meter);

// The figures a front end shows beside the bar: "1.20 GB of 4.40 GB, 29.30
// MB/s, 2 min 10 s left"; the speed and the time left only once known (two
// seconds in and a megabyte moved).
std::string progress_figures(const RunProgress& progress);

// "2 min 10 s", "45 s", "1 h 02 min": a time the user waits, to the second under a minute.
std::string duration_text(double seconds);

}  // namespace kelvorn
