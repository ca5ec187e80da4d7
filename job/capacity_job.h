// SPDX-License-Identifier: GPL-3.0-or-later
// The capacity check on its own, as the desktop program's "Check capacity..."
// runs it: the disk is opened and locked as for a format run, the user agrees
// to its volumes being let go, the check runs with the status line saying so, the disk is handed back as found, and a message
// tells the reported and the real capacity, the probe blocks and the time.
#pragma once

#include <string>

#include "job/capacity_check.h"
#include "job/format_job.h"
#include "job/job_host.h"

namespace kelvorn {

enum class CapacityOutcome { Genuine, Counterfeit, Stopped, Cancelled };

// Checks the disk `target` names; every outcome but Cancelled has shown its message.
CapacityOutcome run_capacity_job(JobHost& host, const DiskTarget& target);

// What a check the user stopped says of `title` ("Disk 3"): the disk is as it was.
std::string capacity_stopped_text(const std::string& title);

// The message of a finished check of Disk `drive_number` that took `seconds`.
std::string capacity_report_text(int drive_number, const CapacityReport& report, double seconds);

}  // namespace kelvorn
