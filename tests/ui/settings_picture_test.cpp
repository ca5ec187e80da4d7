// SPDX-License-Identifier: GPL-3.0-or-later
// The picture of the layout above the settings dialog's rows follows what the
// rows hold: in size mode the sizes as typed and as settled, in plan mode the
// count, the types and the labels, and Default.
#include <gtest/gtest.h>

#include "res/resource.h"
#include "tests/ui/fake_settings_view.h"

namespace kelvorn::test {
namespace {

using res::kRowIds;

// Two tests drive a fake settings dialog, one in size mode and one in plan mode. Each loads its
// data before OnInitDialog, then writes straight into the fake's controls and calls the matching
// handler by hand. The result is read from the last entry of the dialog's pictures.
constexpr int kBytesPerCylinder = 8225280;

// Keeps the order of the partitions, so one comparison checks both their number and each length.
std::vector<std::uint64_t> lengths(const DiskPicture& picture) {
  std::vector<std::uint64_t> out;
  for (const PicturedPartition& partition : picture.partitions) out.push_back(partition.length);
  return out;
}

TEST(SettingsPicture, SizeModeShowsTheRowsAsTypedAndSettled) {
  FakeSettingsDialog dlg(0, nullptr);
  SizesRequest request;
  request.count = 3;
  request.bytes_per_cylinder = kBytesPerCylinder;
  const PartitionType types[] = {kTypeFat32, kTypeExt2, kTypeExfat};
  for (int r = 0; r < 3; ++r) {
    request.sizes[r] = 100;
    request.types[r] = types[r];
    request.labels[r] = "P" + std::to_string(r + 1);
  }
  dlg.load_sizes(request);
  dlg.OnInitDialog();
  ASSERT_FALSE(dlg.pictures.empty());
  const DiskPicture opened = dlg.pictures.back();
  EXPECT_TRUE(opened.sizes_known);
  // The ull suffix matters: 300 * 8225280 is 2467584000, more than a 32-bit int holds.
  EXPECT_EQ(opened.disk_bytes, 300ull * kBytesPerCylinder);
  ASSERT_EQ(opened.partitions.size(), 3u);
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(opened.partitions[r].type, types[r]);
    EXPECT_EQ(opened.partitions[r].label, "P" + std::to_string(r + 1));
    // Rows lie end to end from 0, so row 2 starts at cylinder 200.
    EXPECT_EQ(opened.partitions[r].offset, static_cast<std::uint64_t>(r) * 100 * kBytesPerCylinder);
  }

  const std::uint64_t c = kBytesPerCylinder;
  dlg.controls[kRowIds[0].size].text = "40";
  dlg.OnSizeChanged();  // the last row takes the rest as the user types
  // Of the 300 cylinders, 40 and 100 are taken, which leaves 160 for the last row.
  EXPECT_EQ(lengths(dlg.pictures.back()), (std::vector<std::uint64_t>{40 * c, 100 * c, 160 * c}));
  // Leaving the box must settle on the same sizes the typing already showed.
  dlg.OnKillfocusSize(0);
  EXPECT_EQ(lengths(dlg.pictures.back()), (std::vector<std::uint64_t>{40 * c, 100 * c, 160 * c}));

  // The list's selection index doubles as the type value. The row opened as ext2, so this is a
  // real change.
  dlg.controls[kRowIds[1].type].selection = kTypeFat32;
  dlg.controls[kRowIds[1].label].text = "NEW";
  dlg.OnRowChanged();
  EXPECT_EQ(dlg.pictures.back().partitions[1].type, kTypeFat32);
  EXPECT_EQ(dlg.pictures.back().partitions[1].label, "NEW");
  EXPECT_EQ(lengths(dlg.pictures.back()), (std::vector<std::uint64_t>{40 * c, 100 * c, 160 * c}));
}

TEST(SettingsPicture, PlanModeShowsTheCountTypesAndLabels) {
  FakeSettingsDialog dlg(1, nullptr);
  const PartitionPlan defaults;
  dlg.load_plan(defaults);
  dlg.OnInitDialog();
  ASSERT_FALSE(dlg.pictures.empty());
  EXPECT_FALSE(dlg.pictures.back().sizes_known);
  // An assertion that stops the test, since the next line indexes into the list.
  ASSERT_EQ(dlg.pictures.back().partitions.size(), 4u);
  EXPECT_EQ(dlg.pictures.back().partitions[0].label, "SWAP");

  // The selection counts from zero, so 5 means six partitions.
  dlg.controls[res::IDC_COUNT].selection = 5;
  dlg.OnSelchangeCount();
  ASSERT_EQ(dlg.pictures.back().partitions.size(), 6u);
  EXPECT_EQ(dlg.pictures.back().partitions[5].label, "KOLU5");

  dlg.controls[kRowIds[2].type].selection = kTypeExfat;
  dlg.controls[kRowIds[2].label].text = "MEDIA";
  dlg.OnRowChanged();
  EXPECT_EQ(dlg.pictures.back().partitions[2].type, kTypeExfat);
  EXPECT_EQ(dlg.pictures.back().partitions[2].label, "MEDIA");
  EXPECT_EQ(SettingsPresenter::type_or_label_row(kRowIds[2].label), 2);
  EXPECT_EQ(SettingsPresenter::type_or_label_row(kRowIds[6].type), 6);
  // A size box is neither a type nor a label, so its id gives -1 even though it belongs to a row.
  EXPECT_EQ(SettingsPresenter::type_or_label_row(kRowIds[6].size), -1);

  dlg.OnDefault();
  const DiskPicture back = dlg.pictures.back();
  ASSERT_EQ(back.partitions.size(), 4u);
  // Row 2 was edited to exFAT and MEDIA above, so matching the defaults here proves those edits
  // were dropped.
  EXPECT_EQ(back.partitions[2].type, defaults.types[2]);
  EXPECT_EQ(back.partitions[2].label, defaults.labels[2]);
}

}  // namespace
}  // namespace kelvorn::test
