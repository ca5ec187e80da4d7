// SPDX-License-Identifier: GPL-3.0-or-later
// The settings dialog's folder per row ("Files...") and its capacity check
// box, over a fake window: what the rows show, what the picker's answers do,
// and what goes back into the plan.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "res/resource.h"
#include "tests/support/system_tools.h"
#include "tests/ui/fake_settings_view.h"
#include "ui/folder_summary.h"

namespace kelvorn::test {
namespace {

using res::kRowIds;

// The stream is a temporary, so it is flushed and closed when the statement ends and the size on
// disk is right for the next call. It creates no folders: the caller makes the parent first.
void write_file(const std::string& path, std::size_t bytes) {
  std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

// The two files hold 1200 + 300 = 1500 bytes, and 1500 / 1024 gives the 1.46 KB expected below.
TEST(FolderSummary, NamesTheFolderAndCountsItsFilesOnce) {
  TempDir dir("summary");
  const std::string folder = dir.path() + "/class material";
  std::filesystem::create_directories(folder + "/deep/er");
  write_file(folder + "/a.txt", 1200);
  write_file(folder + "/deep/er/b.bin", 300);
  // A second name for the same 1200 bytes. Counted again, it would bring the total to 2700 bytes,
  // 2.64 KB.
  std::filesystem::create_hard_link(folder + "/a.txt", folder + "/deep/a-again.txt");
  std::error_code no_link;  // a link needs a privilege on Windows
  // With the error code the call does not throw where links are refused. The expected text is the
  // same with or without the link, as it adds nothing to the sum.
  std::filesystem::create_symlink("a.txt", folder + "/link", no_link);
  EXPECT_EQ(folder_summary(folder), "class material, 1.46 KB");
  // After a trailing slash a path's filename() is empty, so this case holds the summary to the
  // folder's own name.
  EXPECT_EQ(folder_summary(folder + "/"), "class material, 1.46 KB");
  EXPECT_EQ(folder_summary(dir.path() + "/gone"), "gone (not found)");
#ifndef _WIN32
  if (::getuid() != 0) {  // root reads every folder
    std::filesystem::create_directories(dir.path() + "/closed/inner");
    std::filesystem::permissions(dir.path() + "/closed", std::filesystem::perms::none);
    EXPECT_EQ(folder_summary(dir.path() + "/closed"), "closed (cannot be read)");
    // The rights go back even when the check above fails, since EXPECT does not end the test.
    // Without them a normal user could not delete the inner folder.
    std::filesystem::permissions(dir.path() + "/closed", std::filesystem::perms::owner_all);
  }
#endif
  EXPECT_EQ(folder_summary(folder + "/a.txt"), "a.txt (not found)");  // a file is no folder
  EXPECT_EQ(folder_summary(""), "");
}

// One folder with a single file of 2000 bytes (2000 / 1024 = 1.95 KB) and one that is empty. Tests
// use any other name for a folder that is not there.
class SettingsFiles : public ::testing::Test {
 protected:
  SettingsFiles() {
    std::filesystem::create_directories(dir.path() + "/boot");
    write_file(dir.path() + "/boot/kernel", 2000);
    std::filesystem::create_directories(dir.path() + "/data");
  }
  std::string folder(const std::string& name) const { return dir.path() + "/" + name; }
  // Initialised before the constructor's body runs, which already needs its path.
  TempDir dir{"files"};
};

// Each row shows its folder; "Files..." picks another, and a picker cancelled keeps it.
TEST_F(SettingsFiles, RowsShowTheirFolderAndThePickerReplacesIt) {
  FakeSettingsDialog dlg(1, nullptr);
  PartitionPlan stored;
  stored.count = 3;
  stored.content[0] = folder("boot");
  stored.content[2] = folder("moved");
  // The plan is loaded before OnInitDialog, which fills the controls from what the dialog holds by
  // then.
  dlg.load_plan(stored);
  dlg.OnInitDialog();
  EXPECT_EQ(dlg.controls[kRowIds[0].content].text, "boot, 1.95 KB");
  EXPECT_EQ(dlg.controls[kRowIds[1].content].text, "");
  EXPECT_EQ(dlg.controls[kRowIds[2].content].text, "moved (not found)");
  for (int r = 0; r < 8; ++r) {
    for (int id : {kRowIds[r].files, kRowIds[r].content}) EXPECT_EQ(dlg.controls[id].visible, r < 3) << r;
  }

  struct Pick {
    int row;
    std::vector<std::string> answers;  // none: the picker was cancelled
    std::string shown;
    std::string content;
  };
  // An empty row gets a folder, a cancelled picker leaves its row alone, and a missing folder is
  // replaced. Each row comes up once, so its content can still be checked after OK. An empty
  // folder's size reads in MB, not KB.
  const Pick picks[] = {
      {1, {folder("data")}, "data, 0.00 MB", folder("data")},
      {0, {}, "boot, 1.95 KB", folder("boot")},
      {2, {folder("boot")}, "boot, 1.95 KB", folder("boot")},
  };
  for (const Pick& pick : picks) {
    SCOPED_TRACE(pick.row);
    const std::string before = dlg.m_strContent[pick.row];
    dlg.folders_to_pick = pick.answers;
    dlg.picker_titles.clear();
    dlg.OnFiles(dlg.files_row(kRowIds[pick.row].files));
    // Rows count from 0 and titles from 1. The single title also shows that the picker did open in
    // the cancelled case.
    EXPECT_EQ(dlg.picker_titles, std::vector<std::string>{"Files for Partition " + std::to_string(pick.row + 1)});
    EXPECT_EQ(dlg.controls[kRowIds[pick.row].content].text, pick.shown);
  }
  dlg.OnOkButton();
  ASSERT_EQ(dlg.closed, 1);
  // Starting from the old plan makes a row that is not taken over show up: row 2 would still name
  // "moved".
  PartitionPlan taken = stored;
  dlg.take_plan(taken);
  for (const Pick& pick : picks) EXPECT_EQ(taken.content[pick.row], pick.content) << pick.row;

  // Default: no files anywhere.
  dlg.OnDefault();
  for (int r = 0; r < 8; ++r) EXPECT_EQ(dlg.m_strContent[r], "") << r;
  EXPECT_EQ(dlg.controls[kRowIds[2].content].text, "");
}

// Rows past the count and the sizes dialog have no "Files...".
TEST_F(SettingsFiles, OnlyPlanModeAndShownRowsPickFolders) {
  FakeSettingsDialog plan(1, nullptr);
  plan.OnInitDialog();  // the default plan's rows
  // Rows count from 0, so the count itself is the index of the first hidden row. The check below
  // keeps it inside the eight rows.
  const int hidden_row = plan.m_nCount;
  ASSERT_LT(hidden_row, 8);
  // With an answer ready, the empty title list below means the picker never opened, not that it
  // was cancelled.
  plan.folders_to_pick = {folder("data")};
  plan.OnFiles(hidden_row);
  EXPECT_TRUE(plan.picker_titles.empty());
  EXPECT_EQ(plan.files_row(res::IDC_OK_BUTTON), -1);

  FakeSettingsDialog sizes(0, nullptr);
  SizesRequest request;
  request.count = 2;
  request.bytes_per_cylinder = 8225280;
  request.sizes[0] = request.sizes[1] = 100;
  sizes.load_sizes(request);
  sizes.OnInitDialog();
  for (int r = 0; r < 8; ++r) {
    for (int id : {kRowIds[r].files, kRowIds[r].content}) EXPECT_FALSE(sizes.controls[id].visible) << r;
  }
  EXPECT_FALSE(sizes.controls[res::IDC_CAPACITY_CHECK].visible);
  // Row 0 is within the count of 2 here, so it is the mode alone that keeps the picker shut.
  sizes.OnFiles(0);
  EXPECT_TRUE(sizes.picker_titles.empty());
}

// The check box shows the member, OK reads it back; Default turns it on.
TEST(SettingsCapacityCheck, TheBoxCarriesTheSetting) {
  for (bool stored : {true, false}) {
    SCOPED_TRACE(stored);
    FakeSettingsDialog dlg(1, nullptr);
    dlg.m_bCapacityCheck = stored;
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.controls[res::IDC_CAPACITY_CHECK].checked, stored);
    dlg.controls[res::IDC_CAPACITY_CHECK].checked = !stored;
    dlg.OnOkButton();
    EXPECT_EQ(dlg.m_bCapacityCheck, !stored);
    // Cleared first so that Default has something to change: in the second pass the box was just
    // checked.
    dlg.controls[res::IDC_CAPACITY_CHECK].checked = false;
    dlg.OnDefault();
    EXPECT_TRUE(dlg.controls[res::IDC_CAPACITY_CHECK].checked);
  }
}

}  // namespace
// The table list and the alignment box show the plan's, OK takes them into
// the plan, Default brings back an MBR on cylinders; size mode hides them.
TEST(SettingsTable, TheListAndTheBoxCarryThePlansTable) {
  for (TableKind kind : {TableKind::Mbr, TableKind::Gpt}) {
    SCOPED_TRACE(table_kind_text(kind));
    PartitionPlan plan;
    plan.table = kind;
    // Only the MBR pass starts with the box checked, so both of its states are loaded and, flipped
    // below, read back.
    plan.align_mebibyte = kind == TableKind::Mbr;
    FakeSettingsDialog dlg(1, nullptr);
    dlg.load_plan(plan);
    dlg.OnInitDialog();
    EXPECT_TRUE(dlg.controls[res::IDC_TABLE].visible);
    EXPECT_EQ(dlg.controls[res::IDC_TABLE].selection, kind == TableKind::Gpt ? 1 : 0);
    EXPECT_EQ(dlg.controls[res::IDC_ALIGN].checked, plan.align_mebibyte);
    EXPECT_EQ(dlg.controls[res::IDC_ALIGN].enabled, kind == TableKind::Mbr) << "a GPT is always aligned";
    dlg.controls[res::IDC_TABLE].selection = kind == TableKind::Gpt ? 0 : 1;
    // The handler is called by hand after the selection changes, as the list would do. It updates
    // whether the alignment box is enabled.
    dlg.OnSelchangeTable();
    EXPECT_EQ(dlg.controls[res::IDC_ALIGN].enabled, kind == TableKind::Gpt);
    // In the MBR pass the list now stands on GPT and the box is disabled, yet OK still reads it:
    // checked at first, it comes back as false.
    dlg.controls[res::IDC_ALIGN].checked = !plan.align_mebibyte;
    dlg.OnOkButton();
    // A fresh plan, so the table and alignment checked below do not come from the plan that was
    // loaded.
    PartitionPlan edited;
    dlg.take_plan(edited);
    EXPECT_EQ(edited.table, kind == TableKind::Gpt ? TableKind::Mbr : TableKind::Gpt);
    EXPECT_EQ(edited.align_mebibyte, !plan.align_mebibyte);
    dlg.OnDefault();
    EXPECT_EQ(dlg.controls[res::IDC_TABLE].selection, 0);
    EXPECT_FALSE(dlg.controls[res::IDC_ALIGN].checked);
  }
  FakeSettingsDialog sizes(0, nullptr);
  SizesRequest request;
  request.count = 1;
  request.bytes_per_cylinder = 8225280;
  request.sizes[0] = 100;
  sizes.load_sizes(request);
  sizes.OnInitDialog();
  for (int id : {res::IDC_TABLE_CAPTION, res::IDC_TABLE, res::IDC_ALIGN}) EXPECT_FALSE(sizes.controls[id].visible) << id;
}

}  // namespace kelvorn::test
