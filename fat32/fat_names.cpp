// SPDX-License-Identifier: GPL-3.0-or-later
#include "fat32/fat_names.h"

#include <cstring>
#include <map>
#include <set>

#include "fat32/fat_records.h"
#include "base/upcase_table.h"
#include "base/utf8_text.h"

namespace kelvorn {
namespace {

// Checks names for FAT, gives each name of a directory a unique 11-byte short name, and encodes
// long names as 32-byte entries. Short names are handed out for a whole directory in one call,
// since the set of taken names lives only that long. The long-name functions then need the short
// name that call gave: it decides whether long entries are needed, and its checksum ties them to
// the short entry.
constexpr std::size_t kMaxLongName = 255;  // UTF-16 units
constexpr std::size_t kUnitsPerEntry = 13;

bool short_name_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

// The name split at its last dot (none: empty extension, no dot).
void split_extension(const std::string& name, std::string* base, std::string* ext, bool* has_dot) {
  // Only the last dot splits: "a.tar.gz" gives "a.tar" and "gz".
  const std::size_t dot = name.rfind('.');
  *has_dot = dot != std::string::npos;
  *base = *has_dot ? name.substr(0, dot) : name;
  *ext = *has_dot ? name.substr(dot + 1) : std::string();
}

bool all_short_chars(const std::string& text) {
  for (char c : text) {
    if (!short_name_char(c)) return false;
  }
  return true;
}

// The name as it stands when it is a valid 8.3 name; false otherwise.
bool exact_short_name(const std::string& name, ShortName* out) {
  std::string base, ext;
  bool has_dot = false;
  split_extension(name, &base, &ext, &has_dot);
  // These bounds also keep the two copies below inside the 8 + 3 characters. A trailing dot is
  // refused because the padded form could not show it.
  if (base.empty() || base.size() > 8 || ext.size() > 3 || (has_dot && ext.empty())) return false;
  if (!all_short_chars(base) || !all_short_chars(ext)) return false;
  out->fill(' ');
  std::memcpy(out->data(), base.data(), base.size());
  std::memcpy(out->data() + 8, ext.data(), ext.size());
  return true;
}

// Upper-case short-name characters of `text`, spaces and dots left out, any
// other character (a whole UTF-8 sequence) as '_'.
std::string short_form(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    // UTF-8 continuation bytes are skipped, so a character of several bytes leaves one '_', from
    // its lead byte.
    if (c == ' ' || c == '.' || (c & 0xC0) == 0x80) continue;
    const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c);
    out.push_back(c < 0x80 && short_name_char(upper) ? upper : '_');
  }
  return out;
}

ShortName tailed_name(const std::string& base, const std::string& ext, unsigned n) {
  const std::string tail = "~" + std::to_string(n);
  // The base gives way as the tail grows: LONGFILE becomes LONGFI~1, then LONGF~10.
  const std::string head = base.substr(0, 8 - tail.size()) + tail;
  ShortName out;
  out.fill(' ');
  std::memcpy(out.data(), head.data(), head.size());
  std::memcpy(out.data() + 8, ext.data(), std::min<std::size_t>(ext.size(), 3));
  return out;
}

}  // namespace

std::string fat_name_problem(const std::string& name) {
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) return "contains a control character";
    // strchr also matches the terminating NUL, but a zero byte has already returned above.
    if (std::strchr("\\:*?\"<>|", c) != nullptr) return std::string("contains '") + static_cast<char>(c) + "'";
  }
  // The name must not be empty here, since back() needs a last character.
  if (name.back() == '.') return "ends with a dot";
  if (name.back() == ' ') return "ends with a space";
  std::u16string wide;
  if (!utf16_from_utf8(name, &wide)) return "is not UTF-8 text";
  if (wide.size() > kMaxLongName) return "is longer than 255 characters";
  return {};
}

std::optional<std::pair<std::size_t, std::size_t>> fat_same_names(const std::vector<std::string>& names) {
  std::map<std::u16string, std::size_t> first_of;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::u16string wide;
    if (!utf16_from_utf8(names[i], &wide)) continue;
    // emplace keeps the first index when the key exists, so the pair is the earlier name and the
    // current one.
    const auto [it, fresh] = first_of.emplace(upcase(std::move(wide)), i);
    if (!fresh) return std::make_pair(it->second, i);
  }
  return std::nullopt;
}

std::vector<ShortName> fat_short_names(const std::vector<std::string>& names) {
  std::vector<ShortName> out(names.size());
  std::vector<bool> exact(names.size(), false);
  std::set<ShortName> taken;
  // Per stem (what of the name a tailed short name keeps), the tail after the
  // last one taken: every tail below it is taken already, so the search for a
  // free one starts there.
  std::map<std::string, unsigned> next_tail;
  // Exact names claim their short names before any tail is made; otherwise a long name listed
  // earlier could take the LONGFI~1 of a file really called that. A repeated exact name fails the
  // insert and goes on to the second pass.
  for (std::size_t i = 0; i < names.size(); ++i) {
    exact[i] = exact_short_name(names[i], &out[i]) && taken.insert(out[i]).second;
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (exact[i]) continue;
    // A name that differs from a valid short name only in letter case keeps
    // that short name while it is free.
    std::string upper = names[i];
    for (char& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (exact_short_name(upper, &out[i]) && taken.insert(out[i]).second) continue;
    // Leading dots go first, or ".profile" would split into an empty base and the extension
    // "profile". Without them it becomes PROFIL~1.
    std::size_t start = names[i].find_first_not_of('.');
    const std::string trimmed = start == std::string::npos ? std::string() : names[i].substr(start);
    std::string base, ext;
    bool has_dot = false;
    split_extension(trimmed, &base, &ext, &has_dot);
    base = short_form(base);
    ext = short_form(ext);
    if (base.empty()) base = "_";
    // Six characters are the most a base keeps beside the shortest tail, "~1". The reference
    // points into the map, so advancing n is remembered for the next name of this stem.
    unsigned& n = next_tail.try_emplace(base.substr(0, 6) + '.' + ext.substr(0, 3), 1).first->second;
    // A tail can be taken by an exact name or by another stem: ABCDEF and ABCDEG both shorten to
    // ABCDE~10.
    for (;; ++n) {
      out[i] = tailed_name(base, ext, n);
      if (taken.insert(out[i]).second) break;
    }
    ++n;
  }
  return out;
}

bool fat_needs_long_name(const std::string& name, const ShortName& short_name) {
  ShortName exact;
  // A valid 8.3 name that had to take a tail also needs long entries, or its real name would be
  // lost.
  return !exact_short_name(name, &exact) || exact != short_name;
}

std::uint8_t fat_short_name_checksum(const ShortName& short_name) {
  std::uint8_t sum = 0;
  for (char c : short_name) {
    // Rotates the sum right by one bit, then adds the character modulo 256: after 'A' it is 0x41,
    // and 'B' makes it 0xA0 + 0x42 = 0xE2.
    sum = static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + static_cast<std::uint8_t>(c));
  }
  return sum;
}

void fat_append_long_name(const std::u16string& name, const ShortName& short_name, std::vector<std::uint8_t>* out) {
  const std::size_t parts = (name.size() + kUnitsPerEntry - 1) / kUnitsPerEntry;
  const std::uint8_t checksum = fat_short_name_checksum(short_name);
  for (std::size_t part = parts; part >= 1; --part) {
    std::uint16_t units[kUnitsPerEntry];
    for (std::size_t k = 0; k < kUnitsPerEntry; ++k) {
      const std::size_t at = (part - 1) * kUnitsPerEntry + k;
      // One zero unit ends the name and 0xFFFF fills the rest. A name of exactly 13 units fills
      // its entry and gets neither.
      units[k] = at < name.size() ? name[at] : at == name.size() ? 0x0000 : 0xFFFF;
    }
    FatLongNameEntry entry{};
    // 255 units make 20 parts, so the part number never reaches the 0x40 flag.
    entry.LDIR_Ord = static_cast<std::uint8_t>(part | (part == parts ? kLastLongEntry : 0));
    entry.LDIR_Attr = kAttrLongName;
    entry.LDIR_Chksum = checksum;
    std::uint8_t bytes[2 * kUnitsPerEntry];
    for (std::size_t k = 0; k < kUnitsPerEntry; ++k) {
      bytes[2 * k] = static_cast<std::uint8_t>(units[k] & 0xFF);
      bytes[2 * k + 1] = static_cast<std::uint8_t>(units[k] >> 8);
    }
    std::memcpy(entry.LDIR_Name1, bytes, 10);
    std::memcpy(entry.LDIR_Name2, bytes + 10, 12);
    std::memcpy(entry.LDIR_Name3, bytes + 22, 4);
    const auto* raw = reinterpret_cast<const std::uint8_t*>(&entry);
    out->insert(out->end(), raw, raw + sizeof entry);
  }
}

std::uint32_t fat_entries_for_name(const std::string& name, const ShortName& short_name) {
  if (!fat_needs_long_name(name, short_name)) return 1;
  std::u16string wide;
  utf16_from_utf8(name, &wide);
  // Rounds up as fat_append_long_name does, so the count matches what it appends: 14 units take
  // two long entries, three in all.
  return 1 + static_cast<std::uint32_t>((wide.size() + kUnitsPerEntry - 1) / kUnitsPerEntry);
}

}  // namespace kelvorn
