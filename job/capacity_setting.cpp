// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/capacity_setting.h"

namespace kelvorn {

namespace {
// Keeps the capacity check's on/off choice as text in the settings store, where any value but "0"
// reads as on.
constexpr const char* kSection = "Settings";
constexpr const char* kKey = "CapacityCheck";
}  // namespace

bool load_capacity_check(SettingsStore& store) { return store.read_text(kSection, kKey, "1") != "0"; }

void store_capacity_check(SettingsStore& store, bool on) { store.write_text(kSection, kKey, on ? "1" : "0"); }

}  // namespace kelvorn
