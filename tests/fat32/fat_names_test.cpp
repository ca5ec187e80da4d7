// SPDX-License-Identifier: GPL-3.0-or-later
// Names in a FAT directory: the short name each name gets among its
// neighbours, the names FAT refuses, and the long-name entries.
#include <gtest/gtest.h>

#include <cstring>

#include "fat32/fat_names.h"
#include "fat32/fat_records.h"
#include "base/utf8_text.h"

namespace kelvorn {
namespace {

// The size is passed because the eleven characters have no terminating zero; padding spaces take
// part in the comparison.
std::string shown(const ShortName& name) { return std::string(name.data(), name.size()); }

// short_names[i] is what names[i] must get: eight characters of base, three of extension,
// space-padded, without the dot.
struct ShortCase {
  std::vector<std::string> names;  // one directory's names, in order
  std::vector<std::string> short_names;
};

// A short name depends on the whole list, not only on earlier names: readme.txt comes first yet
// gets README~1TXT, because README.TXT after it fits its short form exactly and keeps it.
TEST(FatNames, ShortNamesAreUniqueInTheirDirectory) {
  const ShortCase cases[] = {
      {{"README.TXT"}, {"README  TXT"}},
      {{"readme.txt", "README.TXT"}, {"README~1TXT", "README  TXT"}},  // the exact name keeps its form
      {{"case.txt", "CASE.TXT", "Case.Txt"}, {"CASE~1  TXT", "CASE    TXT", "CASE~2  TXT"}},
      {{"a"}, {"A          "}},
      {{"A rather long file name.text"}, {"ARATHE~1TEX"}},
      {{".bashrc", "archive.tar.gz"}, {"BASHRC~1   ", "ARCHIV~1GZ "}},
      {{"Grüße.txt"}, {"GR__E~1 TXT"}},
      {{"a+b=c;d.txt"}, {"A_B_C_~1TXT"}},
  };
  for (const ShortCase& c : cases) {
    const std::vector<ShortName> out = fat_short_names(c.names);
    // A count mismatch must stop the test, since the loop indexes the expected names by the
    // result's size.
    ASSERT_EQ(out.size(), c.short_names.size());
    for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(shown(out[i]), c.short_names[i]) << c.names[i];
  }
}

// The base stays within eight characters, so a longer number shortens the stem: the ninth name
// gets DOCUME~9, the tenth DOCUM~10.
TEST(FatNames, ManyLongNamesWithOneStemCountOnPastNine) {
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) names.push_back("document number " + std::to_string(i) + ".txt");
  const std::vector<ShortName> out = fat_short_names(names);
  EXPECT_EQ(shown(out[8]), "DOCUME~9TXT");
  EXPECT_EQ(shown(out[9]), "DOCUM~10TXT");
}

TEST(FatNames, NamesFatCannotHold) {
  const std::pair<const char*, const char*> cases[] = {
      {"a:b", "contains ':'"},        {"a\\b", "contains '\\'"}, {"what?", "contains '?'"},
      {"star*", "contains '*'"},      {"q\"", "contains '\"'"},  {"<x>", "contains '<'"},
      {"pipe|", "contains '|'"},      {"tab\tname", "contains a control character"},
      {"dot.", "ends with a dot"},    {"space ", "ends with a space"},
      {"\xff\xfe", "is not UTF-8 text"},
      {"x\xC0\xAFy", "is not UTF-8 text"},  // an overlong '/', never decoded into one
      {"x\xC0\x80y", "is not UTF-8 text"},  // an overlong NUL
      {"\xC0\xAE\xC0\xAE", "is not UTF-8 text"},  // overlong ".."
  };
  for (const auto& [name, problem] : cases) EXPECT_EQ(fat_name_problem(name), problem) << name;
  EXPECT_EQ(fat_name_problem(std::string(255, 'x')), "");
  EXPECT_EQ(fat_name_problem(std::string(256, 'x')), "is longer than 255 characters");
  EXPECT_EQ(fat_name_problem("Grüße 日本 😀.txt"), "");
}

// Windows opens one of two names that are equal once upper-cased: FAT can
// hold only the first of them.
TEST(FatNames, NamesEqualWithoutCaseAreFound) {
  using Pair = std::optional<std::pair<std::size_t, std::size_t>>;
  const std::pair<std::vector<std::string>, Pair> cases[] = {
      {{"README", "ReadMe", "readme"}, Pair({0, 1})},
      {{"a.txt", "b.txt", "A.TXT"}, Pair({0, 2})},
      {{"\xC3\x84rger", "\xC3\xA4rger"}, Pair({0, 1})},           // Ärger, ärger
      {{"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"}, Pair({0, 1})},  // ÉTÉ, été
      {{"\xCE\xA9mega", "\xCF\x89mega"}, Pair({0, 1})},           // Ωmega, ωmega
      {{"Stra\xC3\x9F" "e", "STRASSE"}, std::nullopt},              // ß has no one-letter upper case
      {{"e", "\xC3\xA9"}, std::nullopt},                             // e, é
      {{"x\xC0\xAFy", "X\xC0\xAFY"}, std::nullopt},                // not UTF-8: refused on its own
      {{"a", "b", "c"}, std::nullopt},
  };
  for (const auto& [names, pair] : cases) EXPECT_EQ(fat_same_names(names), pair) << names[0];
}

TEST(FatNames, LongNameEntriesCarryTheNameAndChecksum) {
  ShortName short_name;
  std::memcpy(short_name.data(), "ARATHE~1TEX", 11);
  std::u16string wide;
  ASSERT_TRUE(utf16_from_utf8("A rather long file name 😀.text", &wide));
  EXPECT_EQ(wide.size(), 31u) << "the emoji is a surrogate pair";
  std::vector<std::uint8_t> bytes;
  fat_append_long_name(wide, short_name, &bytes);
  ASSERT_EQ(bytes.size(), 3 * sizeof(FatLongNameEntry));
  FatLongNameEntry first{}, last{};
  std::memcpy(&first, bytes.data(), sizeof first);
  std::memcpy(&last, bytes.data() + 2 * sizeof last, sizeof last);
  EXPECT_EQ(first.LDIR_Ord, 0x43) << "the last part comes first, marked";
  EXPECT_EQ(last.LDIR_Ord, 0x01);
  EXPECT_EQ(first.LDIR_Attr, kAttrLongName);
  EXPECT_EQ(first.LDIR_Chksum, fat_short_name_checksum(short_name));
  EXPECT_EQ(last.LDIR_Name1[0], 'A');
  // Part 3 holds units 26 to 30 in LDIR_Name1, then the terminating 0x0000 and 0xFFFF padding.
  EXPECT_EQ(first.LDIR_Name2[0], 0x00);
  EXPECT_EQ(first.LDIR_Name2[1], 0x00);
  EXPECT_EQ(first.LDIR_Name2[2], 0xFF);
  EXPECT_EQ(first.LDIR_Name3[3], 0xFF);
  EXPECT_EQ(fat_entries_for_name("A rather long file name 😀.text", short_name), 4u);
  std::memcpy(short_name.data(), "README  TXT", 11);
  EXPECT_EQ(fat_entries_for_name("README.TXT", short_name), 1u);
}

}  // namespace
}  // namespace kelvorn
