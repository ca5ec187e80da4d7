// SPDX-License-Identifier: GPL-3.0-or-later
// The Format command with the program's own format entries.
#include "job/format_entries.h"
#include "job/format_job.h"

namespace kelvorn {

FormatEntries default_format_entries() {
  return {format_fat32_in_session, format_ext2_in_session, format_exfat_in_session};
}

}  // namespace kelvorn
