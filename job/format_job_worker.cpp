// SPDX-License-Identifier: GPL-3.0-or-later
// The format worker: one partition after another, the first failure ends it.
#include <algorithm>
#include <chrono>
#include <exception>
#include <string>
#include <thread>

#include "job/format_job.h"
#include "disk/partition_table.h"
#include "platform/printable.h"

namespace kelvorn {

// Formats the partitions of a plan in slot order and hands the outcome to another thread through
// one atomic number. For each slot, format_worker tells the host of the start, sets a status line
// with the slot's title, has format_slot choose and call the entry, and reports the end. The
// number must be 0 before the worker starts, since wait_for_worker_result takes 0 to mean still
// running.
std::string partition_title(int slot, PartitionType type, const std::string& label) {
  return "Partition " + std::to_string(slot + 1) + (is_ext2(type) ? " ext2" : " FAT32") + " (" + printable(label) +
         ")";
}

namespace {

// Calls the slot's entry. An entry that throws (out of memory) has not shown
// why it stopped, so the worker does.
bool format_slot(JobHost& host, const FormatEntries& entries, const PartitionPlan& plan, int slot,
                 DiskSession& session, int entry_index) {
  const ProgressFn progress = [&host](std::uint64_t done, std::uint64_t total) { host.step_progress(done, total); };
  const bool ext2 = is_ext2(plan.types[slot]);
  const std::string& label = plan.labels[slot];
  try {
    // A slot with a source tree goes to the entries that also take files; a null tree selects the
    // plain ones.
    if (const SourceTree* files = plan.content_trees[slot].get()) {
      const FormatFilesEntry& entry = ext2 ? entries.ext2_files : entries.fat32_files;
      // An unset entry makes the partition count as failed, and no message is shown here for it.
      return entry && entry(host, session, entry_index, label, *files, progress);
    }
    const FormatEntry& entry = ext2 ? entries.ext2 : entries.fat32;
    return entry && entry(host, session, entry_index, label, progress);
  } catch (const std::exception& e) {
    host.show_message(std::string("can't format partition: ") + e.what());
    return false;
  }
}

void finish(std::atomic<std::int32_t>& worker_result, std::int32_t value) { worker_result.store(value); }

}  // namespace

void format_worker(JobHost& host, const PartitionPlan& plan, DiskSession& session, const FormatEntries& entries,
                   std::atomic<std::int32_t>& worker_result) {
  const int count = std::min(plan.count, kMaxPartitions);
  for (int slot = 0; slot < count; ++slot) {
    PartitionType type = plan.types[slot];
    host.partition_started(slot, count, type, plan.labels[slot]);
    host.set_status("Formatting " + partition_title(slot, type, plan.labels[slot]) + " ...");
    int entry_index = slot_entry_index(slot, plan.count);
    const bool formatted = format_slot(host, entries, plan, slot, session, entry_index);
    host.partition_finished(slot, count, formatted);
    if (!formatted) {
      // Stored after partition_finished, so a thread waiting on the result is released once the
      // worker has made its last host call.
      finish(worker_result, kWorkerPartitionFailed);
      return;
    }
  }
  finish(worker_result, kWorkerAllFormatted);
}

// Success and failure both end this wait, so the caller has to read the number to tell them apart.
void wait_for_worker_result(const std::atomic<std::int32_t>& worker_result) {
  while (worker_result.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace kelvorn
