// SPDX-License-Identifier: GPL-3.0-or-later
// Names in an exFAT directory: which names the format takes, and the up-cased
// form through which it compares and hashes them.
#pragma once

#include <cstddef>
#include <string>

namespace kelvorn {

constexpr std::size_t kExfatMaxNameUnits = 255;  // UTF-16 code units

// Why exFAT cannot hold the UTF-16 name `name` ("contains ':'", "is longer than
// 255 UTF-16 code units", ...); empty when it can.
std::string exfat_name_problem(const std::u16string& name);

// The name as UTF-16 with its up-cased form; false (with *problem saying why)
// for a name that is not UTF-8 or that exFAT cannot hold.
struct ExfatName {
  std::u16string units;
  std::u16string upcased;
};
bool exfat_name_of(const std::string& utf8, ExfatName* out, std::string* problem);

}  // namespace kelvorn
