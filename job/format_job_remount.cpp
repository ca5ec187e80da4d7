// SPDX-License-Identifier: GPL-3.0-or-later
// Handing the disk back to the system after a run.
#include <string>

#include "job/format_job.h"
#include "os/volumes.h"

namespace kelvorn {

Outcome remount_disk(DiskSession& session) {
  // Whatever the system mounted from the disk meanwhile goes first, so that
  // the re-read below sees no busy partition. Like the dismount requests of
  // old, a volume that will not go is left as it is.
  std::string kernel_name = session.device().kernel_name();
  if (!kernel_name.empty()) dismount_disk_volumes(kernel_name);
  Outcome flushed = session.device().flush();
  // The system re-reads the table and makes fresh partition devices; a
  // refusal here leaves the old ones, which the next re-read replaces.
  disk_update_properties(session.disk());
  disk_pause(session.disk());
  return flushed;
}

}  // namespace kelvorn
