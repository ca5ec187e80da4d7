// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/capacity_options.h"

#include "job/capacity_setting.h"

namespace kelvorn::cli {

// Turns the two capacity options and the stored setting into one CapacityCheck value. The setting
// is read only when neither option is given, so --fit-real-size also holds over a stored off. When
// both options are given, *error is set and *check stays as it was.
bool read_capacity_options(const ParsedArguments& parsed, SettingsStore& store, CapacityCheck* check,
                           std::string* error) {
  const bool off = parsed.has(kNoCapacityCheckOption.name), fit = parsed.has(kFitRealSizeOption.name);
  if (off && fit) return *error = "give --no-capacity-check or --fit-real-size, not both", false;
  if (fit) {
    *check = CapacityCheck::FitRealSize;
  } else if (off || !load_capacity_check(store)) {
    *check = CapacityCheck::Off;
  } else {
    *check = CapacityCheck::Refuse;
  }
  return true;
}

std::string cli_real_size_advice(const std::string& real) {
  return "Data past its first " + real + " is lost: return the stick, or give --fit-real-size to use only its first " +
         real + ".";
}

}  // namespace kelvorn::cli
