// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/run_meter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/forwarding_device.h"
#include "base/size_text.h"
#include "job/cache_push_out.h"
#include "job/prepared_run.h"
#include "registry/file_systems.h"

namespace kelvorn {

namespace {

// Measures how far a run has come in bytes and tells its watcher. plan lists the expected bytes of
// each step, start sets the clock and counters going, and begin moves to a step. In between, the
// device wrapper made by counting_bytes reports each successful transfer to count. progress turns
// the counters into figures under the mutex, and tell passes them on when enough has changed. The
// planned_ functions estimate the steps, and progress_figures words the result.
constexpr std::uint64_t kPermille = 1000;
constexpr double kTellEverySeconds = 0.25;  // a figure at least this often while bytes move
// The table's requests: a few sectors (the table, a GPT's two copies, an old GPT's wipe).
constexpr std::uint64_t kPlannedTableBytes = 64 * 1024;
// The probe blocks of a check's rounds, read, marked and put back.
constexpr std::uint64_t kPlannedProbeBytes = 1ull << 20;
// Speed and time left are shown from this far into the run on.
constexpr double kKnownAfterSeconds = 2;
constexpr std::uint64_t kKnownAfterBytes = 1ull << 20;

// Passes requests to the inner device and counts them once they succeed. The meter is held by
// reference and must outlive the device.
class CountingDevice final : public ForwardingDevice {
 public:
  CountingDevice(std::unique_ptr<DiskDevice> inner, RunMeter& meter) : ForwardingDevice(std::move(inner)), meter_(meter) {}

  Result<Moved> read(void* buffer, std::size_t length) override {
    Result<Moved> moved = inner().read(buffer, length);
    if (moved) meter_.count(moved->bytes, true);
    return moved;
  }
  Result<Moved> write(const void* buffer, std::size_t length) override {
    // Refused before the inner device sees the request, so nothing of a cancelled write reaches
    // the disk.
    if (meter_.refuses_writes()) return system_failure(kCancelledWrite);
    Result<Moved> moved = inner().write(buffer, length);
    if (moved) meter_.count(moved->bytes, true);
    return moved;
  }
  bool zero_range(std::uint64_t position, std::uint64_t length) override {
    if (meter_.refuses_writes()) return false;  // the caller writes the zeros itself, and is refused there
    const bool ok = inner().zero_range(position, length);
    // Zeroed ranges advance the progress but do not count as moved, which would inflate the speed
    // shown.
    if (ok) meter_.count(length, false);
    return ok;
  }
  Outcome write_from(SourceFile& source, std::uint64_t source_offset, std::uint64_t data, std::uint64_t length,
                     std::uint64_t position) override {
    if (meter_.refuses_writes()) return system_failure(kCancelledWrite);
    Outcome failed = inner().write_from(source, source_offset, data, length, position);
    // The outcome carries no byte count, so a request that fails partway adds nothing.
    if (!failed) meter_.count(length, true);
    return failed;
  }
  Outcome read_uncached(std::uint64_t position, void* buffer, std::size_t length) override {
    Outcome failed = inner().read_uncached(position, buffer, length);
    if (!failed) meter_.count(length, true);
    return failed;
  }

 private:
  RunMeter& meter_;
};

}  // namespace

void RunMeter::plan(std::uint64_t check, std::uint64_t table, const std::vector<std::uint64_t>& partitions,
                    std::uint64_t read_back) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The order is fixed, and begin and progress index by it: the check, the table, each partition,
  // the read-back.
  planned_.assign({check, table});
  planned_.insert(planned_.end(), partitions.begin(), partitions.end());
  planned_.push_back(read_back);
}

void RunMeter::start() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    start_seconds_ = stopwatch_.seconds();
    moved_ = 0;
    step_ = 0;
    step_counted_ = 0;
  }
  // Set after the counters are reset; until then count and tell return at once, so earlier traffic
  // is left out.
  started_.store(true);
}

void RunMeter::begin(RunStep step, int index) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::size_t partitions = planned_.size() < 3 ? 0 : planned_.size() - 3;
    switch (step) {
      case RunStep::Check: step_ = 0; break;
      case RunStep::Table: step_ = 1; break;
      // With two partitions planned_ has five entries: index 1 gives step 3, and the read-back is
      // step 4. An index past the last partition is held at the read-back's place, within the
      // list.
      case RunStep::Partition: step_ = 2 + std::min<std::size_t>(static_cast<std::size_t>(std::max(index, 0)), partitions); break;
      case RunStep::ReadBack: step_ = 2 + partitions; break;
    }
    step_counted_ = 0;
  }
  // Called after the lock is released, because tell takes the same mutex, which cannot be locked
  // twice by one thread.
  tell(true);
}

void RunMeter::count(std::uint64_t bytes, bool moved) {
  if (!started_.load() || bytes == 0) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    step_counted_ += bytes;
    if (moved) moved_ += bytes;
  }
  tell(false);
}

// Takes no lock itself; the caller must hold mutex_, as progress does.
std::uint64_t RunMeter::planned_before(std::size_t step) const {
  std::uint64_t sum = 0;
  for (std::size_t k = 0; k < step && k < planned_.size(); ++k) sum += planned_[k];
  return sum;
}

RunProgress RunMeter::progress() const {
  std::lock_guard<std::mutex> lock(mutex_);
  RunProgress progress;
  progress.total = planned_before(planned_.size());
  // A step that exceeds its estimate stops at it: with 100 bytes planned and 130 counted, it adds
  // 100. One that stays below is made up when the next step begins, since planned_before then adds
  // its whole estimate.
  const std::uint64_t in_step = step_ < planned_.size() ? std::min(step_counted_, planned_[step_]) : 0;
  progress.done = planned_before(step_) + in_step;
  progress.moved = moved_;
  progress.seconds = started_.load() ? std::max(0.0, stopwatch_.seconds() - start_seconds_) : 0;
  return progress;
}

double RunMeter::seconds() const { return progress().seconds; }

void RunMeter::tell(bool always) {
  if (!started_.load()) return;
  const RunProgress now = progress();
  const std::uint64_t permille = now.total == 0 ? 0 : now.done * kPermille / now.total;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Drops a figure only when the permille is unchanged and the last one told is less than a
    // quarter of a second old; `always` lets a step's start through.
    if (!always && permille == told_permille_ && now.seconds - told_seconds_ < kTellEverySeconds) return;
    told_permille_ = permille;
    told_seconds_ = now.seconds;
  }
  // Outside the lock, so a watcher may call progress or seconds from its handler without a
  // deadlock.
  events_.tell(now);
}

std::vector<std::uint64_t> planned_partition_bytes(const PreparedRun& prepared) {
  std::vector<std::uint64_t> bytes;
  for (int slot = 0; slot < prepared.count; ++slot) {
    const PreparedPartition& partition = prepared.partitions[slot];
    std::uint64_t planned = 0;
    // A partition without a computed geometry is planned as 0 bytes but keeps its place, so that
    // slots and steps still match.
    if (partition.geometry) {
      const FileSystem& kind = file_system(partition.filesystem);
      planned = kind.metadata_write_bytes(*partition.geometry);
      if (partition.content) planned += kind.folder_room(*partition.geometry, *partition.content).needed_bytes;
    }
    bytes.push_back(planned);
  }
  return bytes;
}

std::uint64_t planned_check_bytes(std::uint64_t disk_size) {
  // The push-out counts twice, each time limited to the disk's size, so a disk smaller than
  // kCheckPushOut adds twice its own size.
  return 2 * std::min(kCheckPushOut, disk_size) + kPlannedProbeBytes;
}

std::uint64_t planned_table_bytes() { return kPlannedTableBytes; }

std::uint64_t planned_read_back_bytes(std::uint64_t disk_size, bool block_device) {
  return (block_device ? 2 * std::min(kVerifyPushOut, disk_size) : 0) + kPlannedTableBytes;
}

std::unique_ptr<DiskDevice> counting_bytes(std::unique_ptr<DiskDevice> device, RunMeter& meter) {
  if (!device) return device;
  return std::make_unique<CountingDevice>(std::move(device), meter);
}

std::string duration_text(double seconds) {
  // Rounded before the unit is chosen, so 59.6 seconds reads "1 min 00 s" and not "60 s"; 3725
  // seconds reads "1 h 02 min".
  const auto whole = static_cast<long long>(std::llround(std::max(0.0, seconds)));
  char text[48];
  if (whole < 60) {
    std::snprintf(text, sizeof text, "%lld s", whole);
  } else if (whole < 3600) {
    std::snprintf(text, sizeof text, "%lld min %02lld s", whole / 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld h %02lld min", whole / 3600, whole / 60 % 60);
  }
  return text;
}

std::string progress_figures(const RunProgress& progress) {
  std::string text = size_text_in_unit_of(progress.done, progress.total) + " of " + size_text(progress.total);
  // Early figures would swing too much to be useful, and a `done` of 0 would make the rate below a
  // zero divisor.
  if (progress.seconds < kKnownAfterSeconds || progress.moved < kKnownAfterBytes || progress.done == 0) return text;
  const double speed = static_cast<double>(progress.moved) / progress.seconds;
  text += ", " + size_text(static_cast<std::uint64_t>(speed)) + "/s";
  // The time left follows `done`, not `moved`, since skipped or zeroed bytes shorten the run too.
  // After 10 seconds with 300 MB of 1000 MB done and 200 MB moved, the speed is 20 MB/s, but the
  // remaining 700 MB at 30 MB/s take about 23 s.
  const double rate = static_cast<double>(progress.done) / progress.seconds;
  const double left = static_cast<double>(progress.total - std::min(progress.done, progress.total)) / rate;
  text += ", " + duration_text(left) + " left";
  return text;
}

}  // namespace kelvorn
