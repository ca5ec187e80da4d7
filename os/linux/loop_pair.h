// SPDX-License-Identifier: GPL-3.0-or-later
// A loop device and the image file behind it are one disk: a run on either
// must keep a run on the other out.
#pragma once

#include <sys/stat.h>

#include <string>

#include "base/failure.h"

namespace kelvorn {

// "/dev/loop3" when a loop device of this machine is attached to the file
// with status `file`; empty otherwise.
std::string loop_device_of(const struct stat& file);

// For the loop device `kernel_name` open at `device_fd`: opens its backing
// file and locks it as an image run locks it (flock, exclusive). The locked
// descriptor, held for the run; -1 when the device is no loop device or has
// no backing file to lock (nothing to do). Fails, with the reason, when
// another run or program holds the file's lock.
Result<int> lock_loop_backing_file(const std::string& kernel_name, int device_fd);

}  // namespace kelvorn
