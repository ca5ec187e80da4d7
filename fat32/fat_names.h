// SPDX-License-Identifier: GPL-3.0-or-later
// Names in a FAT directory: which names FAT can hold, the short (8.3) name
// each entry gets, and the long-name entries that carry the full name.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelvorn {

using ShortName = std::array<char, 11>;  // 8 + 3 characters, space padded

// Why FAT cannot hold `name` ("contains ':'", "ends with a dot", ...); empty when it can.
std::string fat_name_problem(const std::string& name);

// The first two of a directory's names that FAT takes for one: equal once
// upper-cased the way Windows compares long names (the way FAT upper-cases
// its short ones, beyond ASCII too: "README" and "ReadMe", "Ärger" and
// "ärger"). Their indices, in order; nothing when all differ. Names that are
// not UTF-8 are left out.
std::optional<std::pair<std::size_t, std::size_t>> fat_same_names(const std::vector<std::string>& names);

// The names of one directory, in order, and the short name each gets: a name
// that is itself a valid upper-case 8.3 name keeps it; every other name gets a
// short form with a "~N" tail that no other entry of the directory has.
std::vector<ShortName> fat_short_names(const std::vector<std::string>& names);

// Whether `name` needs long-name entries beside its short name.
bool fat_needs_long_name(const std::string& name, const ShortName& short_name);

// The checksum of a short name that every long-name entry carries.
std::uint8_t fat_short_name_checksum(const ShortName& short_name);

// The 32-byte directory entries of a name: long-name entries (last part first)
// when it needs them; the short entry is the caller's. Appends to `out`.
void fat_append_long_name(const std::u16string& name, const ShortName& short_name, std::vector<std::uint8_t>* out);

// Directory entries a name takes: 1 + its long-name entries.
std::uint32_t fat_entries_for_name(const std::string& name, const ShortName& short_name);

}  // namespace kelvorn
