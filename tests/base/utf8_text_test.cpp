// SPDX-License-Identifier: GPL-3.0-or-later
// The one UTF-8 decoder: every byte sequence that is not UTF-8 is refused by
// all who decode (names, labels, printed text), and the up-case table names
// are compared with.
#include <gtest/gtest.h>

#include "disk/label_rules.h"
#include "registry/file_systems.h"
#include "base/printable.h"
#include "base/upcase_table.h"
#include "base/utf8_text.h"

namespace kelvorn {
namespace {

struct Invalid {
  const char* what;
  std::string bytes;
  std::string escaped;  // as printable shows it
};

// Each is a name inside "x...y": decoded carelessly, the overlong ones turn
// into '/', ':', '.', '\' or NUL.
const Invalid kInvalid[] = {
    {"overlong '/'", "x\xC0\xAFy", "x\\xc0\\xafy"},
    {"overlong ':'", "x\xC0\xBAy", "x\\xc0\\xbay"},
    {"overlong '..'", "\xC0\xAE\xC0\xAE", "\\xc0\\xae\\xc0\\xae"},
    {"overlong NUL", "x\xC0\x80y", "x\\xc0\\x80y"},
    {"overlong '\\'", "x\xC1\x9Cy", "x\\xc1\\x9cy"},
    {"overlong '/' in three bytes", "x\xE0\x80\xAFy", "x\\xe0\\x80\\xafy"},
    {"overlong U+07FF in three bytes", "x\xE0\x9F\xBFy", "x\\xe0\\x9f\\xbfy"},
    {"overlong '/' in four bytes", "x\xF0\x80\x80\xAFy", "x\\xf0\\x80\\x80\\xafy"},
    {"overlong U+FFFF in four bytes", "x\xF0\x8F\xBF\xBFy", "x\\xf0\\x8f\\xbf\\xbfy"},
    {"a 5-byte form", "x\xF8\x88\x80\x80\x80y", "x\\xf8\\x88\\x80\\x80\\x80y"},
    {"a 6-byte form", "x\xFC\x84\x80\x80\x80\x80y", "x\\xfc\\x84\\x80\\x80\\x80\\x80y"},
    {"the surrogate U+D800", "x\xED\xA0\x80y", "x\\xed\\xa0\\x80y"},
    {"the surrogate U+DFFF", "x\xED\xBF\xBFy", "x\\xed\\xbf\\xbfy"},
    {"U+110000", "x\xF4\x90\x80\x80y", "x\\xf4\\x90\\x80\\x80y"},
    {"a lead past F4", "x\xF5\x80\x80\x80y", "x\\xf5\\x80\\x80\\x80y"},
    {"a lone continuation byte", "x\x80y", "x\\x80y"},
    {"a sequence cut short", "x\xE2\x82", "x\\xe2\\x82"},
    {"a lead before ASCII", "\xC3(", "\\xc3("},
    {"FE and FF", "\xFE\xFF", "\\xfe\\xff"},
};

TEST(Utf8Text, InvalidFormsAreRefusedByEveryDecoder) {
  for (const Invalid& c : kInvalid) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(is_utf8(c.bytes));
    std::u16string wide;
    EXPECT_FALSE(utf16_from_utf8(c.bytes, &wide));
    EXPECT_EQ(label_problem(kTypeExt2, c.bytes), LabelProblem::Ext2NotUtf8);
    EXPECT_EQ(printable(c.bytes), c.escaped);
  }
}

TEST(Utf8Text, EveryValidBoundaryDecodes) {
  const std::pair<std::string, std::uint32_t> cases[] = {
      {std::string(1, '\0'), 0x0},  {"\x7F", 0x7F},          {"\xC2\x80", 0x80},
      {"\xDF\xBF", 0x7FF},          {"\xE0\xA0\x80", 0x800}, {"\xED\x9F\xBF", 0xD7FF},
      {"\xEE\x80\x80", 0xE000},     {"\xEF\xBF\xBF", 0xFFFF}, {"\xF0\x90\x80\x80", 0x10000},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF},
  };
  for (const auto& [bytes, expected] : cases) {
    std::uint32_t code = 0;
    std::size_t length = 0;
    ASSERT_TRUE(utf8_next(bytes, 0, &code, &length)) << expected;
    EXPECT_EQ(code, expected);
    EXPECT_EQ(length, bytes.size());
  }
  std::u16string wide;
  ASSERT_TRUE(utf16_from_utf8("\xC3\xA4\xF0\x9F\x98\x80", &wide));
  EXPECT_TRUE(wide == (std::u16string{0x00E4, 0xD83D, 0xDE00}));
}

// The TableChecksum of the table's bytes, as the exFAT format computes it.
std::uint32_t table_checksum() {
  std::uint32_t sum = 0;
  for (std::uint16_t word : upcase_table_words()) {
    for (std::uint8_t byte : {static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8)}) {
      sum = ((sum & 1) ? 0x80000000u : 0) + (sum >> 1) + byte;
    }
  }
  return sum;
}

TEST(UpcaseTable, IsThePublishedTable) {
  EXPECT_EQ(upcase_table_words().size(), 2918u);
  EXPECT_EQ(table_checksum(), 0xE619D30Du);
  const std::pair<char16_t, char16_t> cases[] = {
      {u'a', u'A'},      {u'z', u'Z'},       {u'A', u'A'},      {u'{', u'{'},
      {0x00E4, 0x00C4},  // ä
      {0x00E9, 0x00C9},  // é
      {0x00DF, 0x00DF},  // ß has no one-unit upper case
      {0x00FF, 0x0178},  // ÿ
      {0x03C9, 0x03A9},  // ω
      {0x0434, 0x0414},  // д
      {0xFF41, 0xFF21},  // fullwidth a
      {0x4E00, 0x4E00},  {0xFFFF, 0xFFFF},
  };
  for (const auto& [unit, upper] : cases) {
    EXPECT_EQ(static_cast<int>(upcase(unit)), static_cast<int>(upper)) << static_cast<int>(unit);
  }
  EXPECT_TRUE(upcase(u"ReadMe.txt") == u"README.TXT");
}

}  // namespace
}  // namespace kelvorn
