// SPDX-License-Identifier: GPL-3.0-or-later
// What a run's read-back looks at besides the table sectors and each
// partition's first sectors: a sample spread over every file system's
// metadata, so that writes of one partition that landed on another (a disk
// that wraps) are seen before the run says it succeeded.
#pragma once

#include "job/prepared_run.h"
#include "job/written_sectors.h"

namespace kelvorn {

// Watches, for each partition of `run`, the sample of its metadata its file
// system names (FileSystem::metadata_sample).
void watch_file_systems(WrittenSectors& sectors, const PreparedRun& run);

}  // namespace kelvorn
