// SPDX-License-Identifier: GPL-3.0-or-later
// Upper case as Windows compares names: the up-case table of the exFAT
// format, which maps every UTF-16 code unit to one unit (no unit grows, 'ß'
// stays 'ß'). FAT long names are told apart through it, and an exFAT volume
// stores it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kelvorn {

// A code unit's upper case.
char16_t upcase(char16_t unit);
// Every unit of `text` upper-cased.
std::u16string upcase(std::u16string text);

// The table in its published compressed form (2918 words), for a writer that stores it.
std::span<const std::uint16_t> upcase_table_words();

}  // namespace kelvorn
