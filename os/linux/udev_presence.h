// SPDX-License-Identifier: GPL-3.0-or-later
// Whether udev takes part in a disk's life on this machine: its daemon runs,
// and it watches the disk for writers that close it.
#pragma once

#include <string>

namespace kelvorn {

// Whether udev's daemon answers on its control socket. The socket file
// outlives a daemon that was stopped, and waiting for the events of a daemon
// that is gone would hold every run to the longest wait.
bool udev_runs();

// Whether udev watches the device numbered `number` ("7:3") for writers that
// close it (then it probes it again): /run/udev/watch holds a link to "b7:3".
bool watched_by_udev(const std::string& number);

}  // namespace kelvorn
