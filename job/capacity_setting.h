// SPDX-License-Identifier: GPL-3.0-or-later
// Whether runs check a block device's real capacity before the table: the
// user's setting, key "CapacityCheck" of section "Settings" ("1" on, "0" off;
// on when missing).
#pragma once

#include "disk/plan.h"

namespace kelvorn {

bool load_capacity_check(SettingsStore& store);
void store_capacity_check(SettingsStore& store, bool on);

}  // namespace kelvorn
