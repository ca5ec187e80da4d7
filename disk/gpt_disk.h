// SPDX-License-Identifier: GPL-3.0-or-later
// When a Format run's disk gets a GPT without being asked.
#pragma once

#include "table/disk_geometry.h"

namespace kelvorn {

// A disk whose sectors an MBR cannot all address (more than 2^32) gets a GPT.
bool needs_gpt(const DiskGeometryEx& geometry);

}  // namespace kelvorn
