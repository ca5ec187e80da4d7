// SPDX-License-Identifier: GPL-3.0-or-later
// The label rules of each file system, and the messages that name the
// partition and the rule.
#include <gtest/gtest.h>

#include <string>

#include "disk/label_rules.h"
#include "registry/file_systems.h"

namespace kelvorn {
namespace {

// Checks the rules for partition labels and the messages that report a broken one. A table pairs
// each label with the problem expected under FAT32 and under ext2, and one loop runs it through
// label_problem. Further tests check the wording for a given slot and problem, then the message
// for a whole plan, which picks the slot to report. The last test covers the UTF-8 helpers that
// count characters and cut a text to a byte limit.
struct LabelCase {
  const char* name;
  // A std::string and not a C string, because one label holds a NUL byte, which would otherwise
  // end it early.
  std::string label;
  LabelProblem fat32, ext2;
};

// FAT32 allows 11 characters, ext2 16 bytes. Nine two-byte characters make 18 bytes, too long for
// ext2, while FAT32 reports the non-ASCII text. Control characters count as not ASCII for FAT32,
// which wants printable ones. Literals such as "\x9F" "e" are split because a hex escape would
// otherwise take the following letter as another digit.
LabelCase label_cases[] = {
    {"valid", "DATA", LabelProblem::None, LabelProblem::None},
    {"empty", "", LabelProblem::None, LabelProblem::None},
    {"lower case", "data", LabelProblem::None, LabelProblem::None},
    {"11 characters", "ABCDEFGHIJK", LabelProblem::None, LabelProblem::None},
    {"12 characters", "ABCDEFGHIJKL", LabelProblem::Fat32TooLong, LabelProblem::None},
    {"16 bytes", "ABCDEFGHIJKLMNOP", LabelProblem::Fat32TooLong, LabelProblem::None},
    {"17 bytes", "ABCDEFGHIJKLMNOPQ", LabelProblem::Fat32TooLong, LabelProblem::Ext2TooLong},
    {"inner space and allowed signs", "a b~!@#$%^&", LabelProblem::None, LabelProblem::None},
    {"space first", " AB", LabelProblem::Fat32LeadingSpace, LabelProblem::None},
    {"quote", "a\"b", LabelProblem::Fat32Forbidden, LabelProblem::None},
    {"wildcards", "a*?<>|", LabelProblem::Fat32Forbidden, LabelProblem::None},
    {"plus comma dot", "a+b,c.d", LabelProblem::Fat32Forbidden, LabelProblem::None},
    {"slash", "a/b", LabelProblem::Fat32Forbidden, LabelProblem::None},
    {"colon semicolon", "a:b;c", LabelProblem::Fat32Forbidden, LabelProblem::None},
    {"equals", "a=b", LabelProblem::Fat32Forbidden, LabelProblem::None},
    {"brackets backslash", "a[\\]", LabelProblem::Fat32Forbidden, LabelProblem::None},
    {"UTF-8", "Gr\xC3\xBC\xC3\x9F" "e", LabelProblem::Fat32NotAscii, LabelProblem::None},
    {"UTF-8, 16 bytes", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\xE2\x82\xAC\xF0\x9F\x98\x80", LabelProblem::Fat32NotAscii,
     LabelProblem::None},
    {"UTF-8, 18 bytes", "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4",
     LabelProblem::Fat32NotAscii, LabelProblem::Ext2TooLong},
    {"tab", "a\tb", LabelProblem::Fat32NotAscii, LabelProblem::Ext2Control},
    {"newline", "a\nb", LabelProblem::Fat32NotAscii, LabelProblem::Ext2Control},
    {"delete", "a\x7F", LabelProblem::Fat32NotAscii, LabelProblem::Ext2Control},
    {"C1 control", "a\xC2\x85", LabelProblem::Fat32NotAscii, LabelProblem::Ext2Control},
    {"NUL", std::string("a\0b", 3), LabelProblem::Fat32NotAscii, LabelProblem::Ext2Control},
    {"Latin-1 byte", "Gr\xFC\xDF" "e", LabelProblem::Fat32NotAscii, LabelProblem::Ext2NotUtf8},
    {"cut character", "ab\xC3", LabelProblem::Fat32NotAscii, LabelProblem::Ext2NotUtf8},
    {"overlong slash", "a\xC0\xAF", LabelProblem::Fat32NotAscii, LabelProblem::Ext2NotUtf8},
    {"surrogate", "a\xED\xA0\x80", LabelProblem::Fat32NotAscii, LabelProblem::Ext2NotUtf8},
};

TEST(LabelRules, EachFileSystemsRules) {
  for (const LabelCase& c : label_cases) {
    EXPECT_EQ(label_problem(kTypeFat32, c.label), c.fat32) << c.name;
    EXPECT_EQ(label_problem(kTypeExt2, c.label), c.ext2) << c.name;
    // Type 7 stands in for types that are neither of the two: they get the FAT32 rules, not a free
    // pass.
    EXPECT_EQ(label_problem(7, c.label), c.fat32) << c.name << ": any type but ext2 is FAT32";
  }
}

TEST(LabelRules, MessagesNameThePartitionAndTheRule) {
  // Slots count from 0 in code and from 1 in the text, so slot 7 reads "Partition 8". No problem
  // gives an empty text.
  const struct {
    int slot;
    LabelProblem problem;
    std::string text;
  } cases[] = {
      {0, LabelProblem::None, ""},
      {0, LabelProblem::Fat32TooLong, "Label of Partition 1 is too long: a FAT32 label has at most 11 characters!"},
      {7, LabelProblem::Fat32Forbidden,
       "Label of Partition 8 is not valid: a FAT32 label has none of \" * + , . / : ; < = > ? [ \\ ] |"},
      {1, LabelProblem::Fat32NotAscii,
       "Label of Partition 2 is not valid: a FAT32 label has printable ASCII characters only!"},
      {1, LabelProblem::Fat32LeadingSpace,
       "Label of Partition 2 is not valid: a FAT32 label does not begin with a space!"},
      {2, LabelProblem::Ext2TooLong, "Label of Partition 3 is too long: an ext2 label has at most 16 bytes of UTF-8!"},
      {2, LabelProblem::Ext2Control, "Label of Partition 3 is not valid: an ext2 label has no control characters!"},
      {2, LabelProblem::Ext2NotUtf8, "Label of Partition 3 is not valid: an ext2 label is UTF-8 text!"},
  };
  for (const auto& c : cases) EXPECT_EQ(label_problem_text(c.slot, c.problem), c.text);
}

// Only the slots the plan uses count; the first bad one is named.
TEST(LabelRules, PlanMessageNamesTheFirstBadSlot) {
  PartitionPlan plan;
  EXPECT_EQ(plan_label_message(plan), "") << "the default plan";
  // Slots 0 to 2 are in use now, so the bad label put into slot 3 below must go unreported.
  plan.count = 3;
  plan.labels[1] = "a/b";  // ext2: fine
  plan.labels[3] = "a/b";  // slot 4, made FAT32, beyond the count
  plan.types[3] = kTypeFat32;
  EXPECT_EQ(plan_label_message(plan), "");
  // Nothing but the count changes, which brings slot 3 into use and its label into the message.
  plan.count = 4;
  EXPECT_EQ(plan_label_message(plan),
            "Label of Partition 4 is not valid: a FAT32 label has none of \" * + , . / : ; < = > ? [ \\ ] |");
  // Twelve characters with the space, one over the limit. Slots 0 and 3 are both bad now, and the
  // lower one is reported.
  plan.labels[0] = "TWELVE CHARS";
  EXPECT_EQ(plan_label_message(plan), "Label of Partition 1 is too long: a FAT32 label has at most 11 characters!");
}

TEST(LabelRules, Utf8LengthAndPrefix) {
  EXPECT_EQ(utf8_length(""), 0u);
  // Five characters in seven bytes: the third and fourth take two bytes each.
  EXPECT_EQ(utf8_length("Gr\xC3\xBC\xC3\x9F" "e"), 5u);
  EXPECT_EQ(utf8_length("\xF0\x9F\x98\x80x"), 2u);
  EXPECT_EQ(utf8_length("a\xFF" "b"), 3u) << "a stray byte counts one";
  // The limit is in bytes, and a character that would cross it is dropped whole. Fifteen letters
  // and a two-byte character make 17 bytes, so 15 remain; with fourteen letters the same character
  // ends exactly at 16 and stays. A four-byte character after fourteen letters would reach 18, so
  // the result is 14 bytes, shorter than the limit.
  struct Case {
    std::string text;
    std::size_t max;
    std::string prefix;
  } cases[] = {
      {"ABCDEFGHIJKLMNOPQRST", 16, "ABCDEFGHIJKLMNOP"},
      {"short", 16, "short"},
      {"ABCDEFGHIJKLMNO\xC3\xA4", 16, "ABCDEFGHIJKLMNO"},
      {"ABCDEFGHIJKLMN\xC3\xA4", 16, "ABCDEFGHIJKLMN\xC3\xA4"},
      {"ABCDEFGHIJKLM\xE2\x82\xAC\xE2\x82\xAC", 16, "ABCDEFGHIJKLM\xE2\x82\xAC"},
      {"ABCDEFGHIJKLMN\xF0\x9F\x98\x80", 16, "ABCDEFGHIJKLMN"},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_prefix(c.text, c.max), c.prefix) << c.text;
}

}  // namespace
}  // namespace kelvorn
