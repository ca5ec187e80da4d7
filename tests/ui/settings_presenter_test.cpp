// SPDX-License-Identifier: GPL-3.0-or-later
// The settings dialog's shared logic over a fake window, as both desktops run
// it: what each mode shows, sizes settled and checked (in cylinders and in
// MB), labels checked as typed and refused on OK, Enter, and entries the
// members cannot take.
#include <gtest/gtest.h>

#include "res/resource.h"
#include "tests/support/size_mode_cases.h"
#include "tests/ui/fake_settings_view.h"

namespace kelvorn::test {
namespace {

using res::kRowIds;

constexpr int kBytesPerCylinder = kSizesBytesPerCylinder;
constexpr int k4kBytesPerCylinder = kSizes4kBytesPerCylinder;
constexpr int k4kFewestFat32 = kSizes4kFewestFat32;

// A dialog in size mode over rows of these sizes and types, opened.
void open_sizes(FakeSettingsDialog& dlg, const std::vector<int>& sizes, const std::vector<int>& types,
                int bytes_per_cylinder = kBytesPerCylinder, int fewest_fat32 = 0) {
  SizesRequest request;
  const PartitionPlan defaults;
  for (int r = 0; r < kMaxPartitions; ++r) request.labels[r] = defaults.labels[r];
  request.count = static_cast<int>(sizes.size());
  request.bytes_per_cylinder = bytes_per_cylinder;
  request.fewest_cylinders = fewest_by_type(fewest_fat32);
  for (std::size_t r = 0; r < sizes.size(); ++r) request.sizes[r] = sizes[r];
  for (std::size_t r = 0; r < types.size(); ++r) request.types[r] = types[r];
  dlg.load_sizes(request);
  dlg.OnInitDialog();
}

TEST(SettingsPresenter, EachModeShowsItsControls) {
  FakeSettingsDialog plan(1, nullptr);
  PartitionPlan stored;
  stored.count = 2;
  stored.different_sizes = true;
  stored.types[1] = kTypeExfat;
  stored.types[2] = 7;  // unknown to the list
  plan.load_plan(stored);
  plan.OnInitDialog();
  EXPECT_EQ(plan.controls[res::IDC_COUNT].selection, 1);
  EXPECT_TRUE(plan.controls[res::IDC_DIFFERENT_SIZES].checked);
  EXPECT_FALSE(plan.controls[res::IDC_TOTALS].visible);
  EXPECT_EQ(plan.controls[kRowIds[1].type].selection, 2) << "exFAT, third in the list";
  EXPECT_EQ(plan.controls[kRowIds[2].type].selection, -1);
  for (int r = 0; r < 8; ++r) {
    EXPECT_EQ(plan.controls[kRowIds[r].label].visible, r < 2) << r;
    EXPECT_FALSE(plan.controls[kRowIds[r].size].visible) << r;
  }
  // Rows that disappear keep what they held.
  plan.controls[res::IDC_COUNT].selection = 4;
  plan.OnSelchangeCount();
  EXPECT_TRUE(plan.controls[kRowIds[4].label].visible);
  EXPECT_EQ(plan.controls[kRowIds[4].label].text, "KOLU4");

  FakeSettingsDialog sizes(0, nullptr);
  open_sizes(sizes, {250, 250, 250, 250}, {0, 1, 1, 1});
  EXPECT_EQ(sizes.m_nTotalCylinders, 1000);
  EXPECT_EQ(sizes.controls[res::IDC_TOTALS].text, "1000 Cylinders, 1 Cylinder = 7.84 MB");
  EXPECT_EQ(sizes.controls[kRowIds[0].mb].text, "1.92 GB");
  EXPECT_EQ(sizes.controls[res::IDC_NOTE].text, "5.75 GB of 7.66 GB entered, the rest (1.92 GB) to Partition 4");
  EXPECT_FALSE(sizes.controls[res::IDC_COUNT].enabled);
  EXPECT_FALSE(sizes.controls[res::IDC_DEFAULT].visible);
  // The last row takes the rest: its box is read-only and looks it.
  EXPECT_TRUE(sizes.controls[kRowIds[3].size].read_only);
  EXPECT_FALSE(sizes.controls[kRowIds[3].size].enabled);
  EXPECT_FALSE(sizes.controls[kRowIds[2].size].read_only);
  EXPECT_TRUE(sizes.controls[kRowIds[2].size].enabled);
  EXPECT_EQ(sizes.settling_size_row(kRowIds[2].size), 2);
  EXPECT_EQ(sizes.settling_size_row(kRowIds[3].size), -1);
}

// The sizes of every case (tests/support/size_mode_cases.h), each box left in
// turn, then OK. Each message says on its second line what the row or the
// disk can take.
TEST(SettingsPresenter, SizesSettleOnLeavingAndAreCheckedOnOk) {
  for (const SizeModeCase& c : kSizeModeCases) {
    SCOPED_TRACE(c.name);
    FakeSettingsDialog dlg(0, nullptr);
    open_sizes(dlg, c.sizes, c.types, c.bytes_per_cylinder, c.fewest_fat32);
    for (const auto& [row, text] : c.typed) {
      dlg.controls[kRowIds[row].size].text = text;
      dlg.OnKillfocusSize(row);
    }
    EXPECT_EQ(dlg.messages, c.messages_on_leaving);
    EXPECT_EQ(dlg.controls[kRowIds[c.sizes.size() - 1].size].text, c.last_row);
    for (const auto& [row, text] : c.megabytes) EXPECT_EQ(dlg.controls[kRowIds[row].mb].text, text) << "row " << row;
    dlg.messages.clear();
    dlg.OnOkButton();
    EXPECT_EQ(dlg.messages, c.messages_on_ok);
    EXPECT_EQ(dlg.closed, c.messages_on_ok.empty() ? 1 : -1);
  }
}

// As the user types, each row shows its exact size (marked when FAT32 cannot
// take it), the last row the rest and the totals line what it is, or how
// much is too much; no message is shown until a box is left.
TEST(SettingsPresenter, SizesAndTotalsFollowTheTyping) {
  struct Case {
    int bytes_per_cylinder, fewest_fat32;
    const char* typed;  // into row 1 (FAT32) of four rows of 250
    const char* row;
    const char* totals;
    const char* last;  // the last row's box
  } cases[] = {
      {kBytesPerCylinder, 5, "600", "4.60 GB", "8.43 GB of 7.66 GB entered, 784.42 MB too much", "0"},
      {kBytesPerCylinder, 5, "500", "3.83 GB", "7.66 GB of 7.66 GB entered, the rest (0.00 MB) to Partition 4", "0"},
      {kBytesPerCylinder, 5, "200", "1.53 GB", "5.36 GB of 7.66 GB entered, the rest (2.30 GB) to Partition 4", "300"},
      {kBytesPerCylinder, 5, "4", "! 31.38 MB", "3.86 GB of 7.66 GB entered, the rest (3.80 GB) to Partition 4", "496"},
      {kBytesPerCylinder, 5, "x", "! 0.00 MB", "3.83 GB of 7.66 GB entered, the rest (3.83 GB) to Partition 4", "500"},
      {k4kBytesPerCylinder, k4kFewestFat32, "65", "! 255.94 MB",
       "2.17 GB of 3.85 GB entered, the rest (1.67 GB) to Partition 4", "435"},
      {1 << 30, 0, "11", "11.00 GB", "511.00 GB of 1000.00 GB entered, the rest (489.00 GB) to Partition 4", "489"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    FakeSettingsDialog dlg(0, nullptr);
    open_sizes(dlg, {250, 250, 250, 250}, {0, 1, 1, 1}, c.bytes_per_cylinder, c.fewest_fat32);
    dlg.controls[kRowIds[0].size].text = c.typed;
    dlg.OnSizeChanged();
    EXPECT_EQ(dlg.controls[kRowIds[0].mb].text, c.row);
    EXPECT_EQ(dlg.controls[res::IDC_NOTE].text, c.totals);
    EXPECT_EQ(dlg.controls[kRowIds[3].size].text, c.last);
    EXPECT_TRUE(dlg.messages.empty());
  }
}

// A label the row's file system cannot take is marked as it is typed (or as
// the row's file system changes), its reason shows above the buttons and OK
// and Enter are held back; OK, were it pressed, refuses it, names it and
// selects it. Both desktops show these same texts.
TEST(SettingsPresenter, OkRefusesALabelItsFileSystemCannotTake) {
  struct Case {
    int type;
    const char* label;
    std::string message;  // empty: accepted
  };
  const Case cases[] = {
      {0, "DATA", ""},
      {0, "a/b", "Label of Partition 2 is not valid: a FAT32 label has none of \" * + , . / : ; < = > ? [ \\ ] |"},
      {0, "TWELVE_CHARS", "Label of Partition 2 is too long: a FAT32 label has at most 11 characters!"},
      {1, "a/b", ""},
      {2, "Grüße 🎉", ""},
      {2, "a:b", "Label of Partition 2 is not valid: an exFAT label has no control characters and none of \" * / : < > ? "
                 "\\ |"},
      {2, "TWELVE CHARS",
       "Label of Partition 2 is too long: an exFAT label has at most 11 UTF-16 code units (a character past U+FFFF "
       "takes two)!"},
  };
  for (int mode : {1, 0}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.label) + (mode ? " in plan mode" : " in size mode"));
      FakeSettingsDialog dlg(mode, nullptr);
      if (mode) {
        dlg.m_nCount = 3;
        dlg.OnInitDialog();
      } else {
        open_sizes(dlg, {300, 300, 300}, {0, c.type, 1});
      }
      dlg.controls[kRowIds[1].type].selection = c.type;
      dlg.controls[kRowIds[1].label].text = c.label;
      dlg.OnRowChanged();
      EXPECT_EQ(dlg.controls[kRowIds[1].label].marked, !c.message.empty());
      EXPECT_EQ(dlg.controls[res::IDC_OK_BUTTON].enabled, c.message.empty());
      if (!c.message.empty()) {
        EXPECT_EQ(dlg.controls[res::IDC_NOTE].text, c.message);
        dlg.OnEnter();
        EXPECT_EQ(dlg.closed, -1);
        EXPECT_TRUE(dlg.messages.empty());
      } else if (mode) {
        EXPECT_EQ(dlg.controls[res::IDC_NOTE].text, "");
      } else {
        EXPECT_NE(dlg.controls[res::IDC_NOTE].text.find(" entered, "), std::string::npos);
      }
      dlg.OnOkButton();
      if (c.message.empty()) {
        EXPECT_TRUE(dlg.messages.empty());
        EXPECT_EQ(dlg.closed, 1);
        EXPECT_EQ(dlg.m_strLabel[1], c.label);
        continue;
      }
      EXPECT_EQ(dlg.messages, std::vector<std::string>{c.message});
      EXPECT_EQ(dlg.closed, -1);
      EXPECT_EQ(dlg.focused, kRowIds[1].label);
    }
  }
}

// The label's file system decides: twelve characters are too many for FAT32
// and fine for ext2; a hidden row's label does not count.
TEST(SettingsPresenter, ALabelIsCheckedAgainWhenItsRowChanges) {
  FakeSettingsDialog dlg(1, nullptr);
  dlg.m_nCount = 3;
  dlg.OnInitDialog();
  EXPECT_TRUE(dlg.controls[res::IDC_OK_BUTTON].enabled);
  dlg.controls[kRowIds[2].label].text = "TWELVE_CHARS";
  dlg.OnRowChanged();
  EXPECT_FALSE(dlg.controls[kRowIds[2].label].marked) << "ext2";
  dlg.controls[kRowIds[2].type].selection = 0;  // FAT32
  dlg.OnRowChanged();
  EXPECT_EQ(dlg.controls[res::IDC_NOTE].text,
            "Label of Partition 3 is too long: a FAT32 label has at most 11 characters!");
  EXPECT_FALSE(dlg.controls[res::IDC_OK_BUTTON].enabled);
  dlg.controls[res::IDC_COUNT].selection = 1;  // two rows: the third is hidden
  dlg.OnSelchangeCount();
  EXPECT_FALSE(dlg.controls[kRowIds[2].label].marked);
  EXPECT_TRUE(dlg.controls[res::IDC_OK_BUTTON].enabled);
  EXPECT_EQ(dlg.controls[res::IDC_NOTE].text, "");
  dlg.OnEnter();  // Enter presses OK
  EXPECT_EQ(dlg.closed, 1);
}

// Leaving a size box for OK or Cancel says nothing; OK then refuses with the
// reason and leaves every box as the user saw it.
TEST(SettingsPresenter, OkRefusesWithTheReasonInsteadOfRewritingABox) {
  FakeSettingsDialog dlg(0, nullptr);
  open_sizes(dlg, {250, 250, 250, 250}, {1, 1, 1, 1});
  dlg.controls[kRowIds[0].size].text = "400";
  dlg.OnSizeChanged();
  dlg.OnKillfocusSize(0, kRowIds[1].size);
  dlg.controls[kRowIds[1].size].text = "400";
  dlg.OnSizeChanged();
  dlg.OnKillfocusSize(1, res::IDC_OK_BUTTON);
  EXPECT_TRUE(dlg.messages.empty());
  EXPECT_EQ(dlg.controls[kRowIds[3].size].text, "0");
  EXPECT_EQ(dlg.controls[res::IDC_NOTE].text, "8.04 GB of 7.66 GB entered, 392.21 MB too much");
  dlg.OnOkButton();
  EXPECT_EQ(dlg.messages, std::vector<std::string>{"Wrong Sizes entered!\nThe sizes add up to 1050 cylinders (8.04 GB); "
                                                   "they must add up to 1000 cylinders (7.66 GB)."});
  EXPECT_EQ(dlg.closed, -1);
  for (int r : {0, 1}) EXPECT_EQ(dlg.controls[kRowIds[r].size].text, "400");
  EXPECT_EQ(dlg.controls[kRowIds[2].size].text, "250");
  EXPECT_EQ(dlg.controls[kRowIds[3].size].text, "0");
}

// On a table of 1 MiB boundaries the boxes take whole MB: the heading says
// so, the rows start as the job offers them, FAT32 needs 32 MB (or what the
// disk's cylinders ask for, in MB), and OK hands back bytes.
TEST(SettingsPresenter, SizesInMegabytesForTablesOnMebibyteBoundaries) {
  FakeSettingsDialog dlg(0, nullptr);
  SizesRequest request;
  request.count = 3;
  request.bytes_per_cylinder = k4kBytesPerCylinder;
  request.fewest_cylinders = fewest_by_type(k4kFewestFat32);  // 259.88 MB: 260 MB
  request.in_mebibytes = true;
  const std::int64_t offered[] = {5000, 5000, 5262};
  std::copy(std::begin(offered), std::end(offered), request.mebibytes);
  const PartitionPlan defaults;
  for (int r = 0; r < 3; ++r) {
    request.types[r] = r == 0 ? kTypeFat32 : kTypeExt2;
    request.labels[r] = defaults.labels[r];
  }
  dlg.load_sizes(request);
  dlg.OnInitDialog();
  EXPECT_EQ(dlg.controls[res::IDC_TOTALS].text, "Sizes in MB: 15262 MB (14.90 GB) in all");
  EXPECT_EQ(dlg.controls[res::IDC_CYLINDER_HEADING].text, "MB");
  EXPECT_EQ(dlg.controls[kRowIds[0].size].text, "5000");
  EXPECT_EQ(dlg.controls[kRowIds[0].mb].text, "4.88 GB");
  EXPECT_EQ(dlg.controls[kRowIds[2].size].text, "5262");
  dlg.controls[kRowIds[0].size].text = "259";
  dlg.OnSizeChanged();
  EXPECT_EQ(dlg.controls[kRowIds[0].mb].text, "! 259.00 MB");
  EXPECT_EQ(dlg.controls[kRowIds[2].size].text, "10003");
  dlg.OnKillfocusSize(0, kRowIds[1].size);
  EXPECT_EQ(dlg.messages, std::vector<std::string>{"Size must be at least 32 MB!\nPartition 1 FAT32 (SWAP) needs at "
                                                   "least 260 MB."});
  dlg.messages.clear();
  dlg.controls[kRowIds[0].size].text = "260";
  dlg.controls[kRowIds[1].size].text = "16000";
  dlg.OnSizeChanged();
  dlg.OnKillfocusSize(1, kRowIds[0].size);
  EXPECT_EQ(dlg.messages, std::vector<std::string>{"Size too big!\nPartition 2 ext2 (KOLU1) can take at most 15002 MB "
                                                   "(14.65 GB)."});
  dlg.messages.clear();
  dlg.controls[kRowIds[1].size].text = "7000";
  dlg.OnSizeChanged();
  dlg.OnOkButton();
  EXPECT_TRUE(dlg.messages.empty());
  ASSERT_EQ(dlg.closed, 1);
  SizesRequest taken = request;
  dlg.take_sizes(taken);
  EXPECT_EQ(taken.bytes[0], 260ull << 20);
  EXPECT_EQ(taken.bytes[1], 7000ull << 20);
  EXPECT_EQ(taken.bytes[2], 8002ull << 20);
  EXPECT_EQ(taken.bytes[3], 0u);
  EXPECT_EQ(taken.sizes[0], request.sizes[0]) << "the cylinders stay as asked";
}

TEST(SettingsPresenter, EntriesTheMembersCannotTakeAreRefused) {
  struct Case {
    int row_control;  // of row 1
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {0, "THIRTEEN_CHAR", "Enter no more than 12 characters."},
      {1, "", "Please enter an integer."},
      {1, "12a", "Please enter an integer."},
      {1, "99999999999", "Please enter an integer."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FakeSettingsDialog dlg(0, nullptr);
    open_sizes(dlg, {300, 300, 300}, {1, 1, 1});
    const int id = c.row_control == 0 ? kRowIds[0].label : kRowIds[0].size;
    dlg.controls[id].text = c.text;
    dlg.OnOkButton();
    EXPECT_EQ(dlg.messages, std::vector<std::string>{c.message});
    EXPECT_EQ(dlg.focused, id);
    EXPECT_EQ(dlg.closed, -1);
  }
  int value = 0;
  EXPECT_TRUE(parse_whole_number(" +42 ", &value));
  EXPECT_EQ(value, 42);
  EXPECT_TRUE(parse_whole_number("-2147483648", &value));
  EXPECT_EQ(value, -2147483647 - 1);
}

TEST(SettingsPresenter, DefaultRestoresThePlanButKeepsTheTickAndSizeModeIgnoresIt) {
  FakeSettingsDialog dlg(1, nullptr);
  dlg.m_nCount = 2;
  dlg.m_nType[0] = 1;
  dlg.m_strLabel[0] = "X";
  dlg.m_bDifferentSizes = 1;
  dlg.OnInitDialog();
  dlg.OnDefault();
  EXPECT_EQ(dlg.m_nCount, 4);
  EXPECT_EQ(dlg.controls[res::IDC_COUNT].selection, 3);
  EXPECT_EQ(dlg.controls[kRowIds[0].label].text, "SWAP");
  EXPECT_EQ(dlg.controls[kRowIds[0].type].selection, 0);
  EXPECT_TRUE(dlg.controls[res::IDC_DIFFERENT_SIZES].checked);

  FakeSettingsDialog sizes(0, nullptr);
  open_sizes(sizes, {300, 300}, {1, 1});
  sizes.controls[kRowIds[0].label].text = "MINE";
  sizes.OnDefault();
  EXPECT_EQ(sizes.controls[kRowIds[0].label].text, "MINE");
  EXPECT_EQ(sizes.m_nCount, 2);
}

}  // namespace
}  // namespace kelvorn::test
