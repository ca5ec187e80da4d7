// SPDX-License-Identifier: GPL-3.0-or-later
#include "exfat/exfat_names.h"

#include <cstring>

#include "base/utf8_text.h"
#include "base/upcase_table.h"

namespace kelvorn {

namespace {

// Checks a UTF-16 name against exFAT's rules; exfat_name_of converts UTF-8 input first and
// up-cases the name only once that check passes.
constexpr char kForbidden[] = "\"*/:<>?\\|";

}  // namespace

std::string exfat_name_problem(const std::u16string& name) {
  if (name.empty()) return "is empty";
  if (name == u"." || name == u"..") return "is . or ..";
  if (name.size() > kExfatMaxNameUnits) {
    return "is longer than 255 UTF-16 code units (" + std::to_string(name.size()) + ")";
  }
  for (char16_t unit : name) {
    if (unit < 0x20) return "contains a control character";
    // The 0x80 bound keeps the narrowing cast from folding a wider unit onto a forbidden one:
    // U+013A would become 0x3A, ':'. NUL, which strchr would match at the terminator, was refused
    // above.
    if (unit < 0x80 && std::strchr(kForbidden, static_cast<char>(unit)) != nullptr) {
      return std::string("contains '") + static_cast<char>(unit) + "'";
    }
  }
  return {};
}

bool exfat_name_of(const std::string& utf8, ExfatName* out, std::string* problem) {
  if (!utf16_from_utf8(utf8, &out->units)) {
    *problem = "is not UTF-8 text";
    return false;
  }
  *problem = exfat_name_problem(out->units);
  if (!problem->empty()) return false;
  out->upcased = upcase(out->units);
  return true;
}

}  // namespace kelvorn
