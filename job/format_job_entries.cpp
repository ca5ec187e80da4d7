// The Format command with the program's own format entries.
#include "ext2/format_ext2.h"
#include "fat32/format_fat32.h"
#include "job/format_job.h"

namespace kelvorn {

FormatEntries default_format_entries() { return {format_fat32, format_ext2}; }

void run_format_job(JobHost& host, PartitionPlan& plan, std::optional<int> selection, FormatJobState& state) {
  run_format_job(host, plan, selection, state, default_format_entries());
}

}  // namespace kelvorn
