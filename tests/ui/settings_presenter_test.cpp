// SPDX-License-Identifier: GPL-3.0-or-later
// The settings dialog's shared logic over a fake window, as both desktops run
// it: what each mode shows, sizes settled and checked, labels refused on OK,
// and entries the members cannot take.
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
  request.fewest_fat32_cylinders = fewest_fat32;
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
  EXPECT_EQ(sizes.controls[res::IDC_SIZES_SUMMARY].text, "7.66 GB of 7.66 GB entered, 0.00 MB left");
  EXPECT_FALSE(sizes.controls[res::IDC_COUNT].enabled);
  EXPECT_FALSE(sizes.controls[res::IDC_DEFAULT].visible);
  EXPECT_TRUE(sizes.controls[kRowIds[3].size].read_only);
  EXPECT_FALSE(sizes.controls[kRowIds[2].size].read_only);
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
// take it) and the totals line what is left, or how much is too much; nothing
// is settled and no message is shown until a box is left.
TEST(SettingsPresenter, SizesAndTotalsFollowTheTyping) {
  struct Case {
    int bytes_per_cylinder, fewest_fat32;
    const char* typed;  // into row 1 (FAT32) of four rows of 250
    const char* row;
    const char* totals;
  } cases[] = {
      {kBytesPerCylinder, 5, "300", "2.30 GB", "8.04 GB of 7.66 GB entered, 392.21 MB too much"},
      {kBytesPerCylinder, 5, "200", "1.53 GB", "7.28 GB of 7.66 GB entered, 392.21 MB left"},
      {kBytesPerCylinder, 5, "4", "! 31.38 MB", "5.78 GB of 7.66 GB entered, 1.88 GB left"},
      {kBytesPerCylinder, 5, "x", "! 0.00 MB", "5.75 GB of 7.66 GB entered, 1.92 GB left"},
      {k4kBytesPerCylinder, k4kFewestFat32, "65", "! 255.94 MB", "3.13 GB of 3.85 GB entered, 728.44 MB left"},
      {k4kBytesPerCylinder, k4kFewestFat32, "66", "259.88 MB", "3.14 GB of 3.85 GB entered, 724.50 MB left"},
      {1 << 30, 0, "11", "11.00 GB", "761.00 GB of 1000.00 GB entered, 239.00 GB left"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    FakeSettingsDialog dlg(0, nullptr);
    open_sizes(dlg, {250, 250, 250, 250}, {0, 1, 1, 1}, c.bytes_per_cylinder, c.fewest_fat32);
    dlg.controls[kRowIds[0].size].text = c.typed;
    dlg.OnSizeChanged();
    EXPECT_EQ(dlg.controls[kRowIds[0].mb].text, c.row);
    EXPECT_EQ(dlg.controls[res::IDC_SIZES_SUMMARY].text, c.totals);
    EXPECT_EQ(dlg.controls[kRowIds[3].size].text, "250");
    EXPECT_TRUE(dlg.messages.empty());
  }
}

// OK in either mode refuses a label the row's file system cannot take, names
// it and selects it; both desktops show this same message.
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
