// SPDX-License-Identifier: GPL-3.0-or-later
// The settings dialog's logic, shared by the Qt and the Win32 dialogs. Plan
// mode edits the partition plan: the number of partitions, each one's file
// system, label and the folder whose files it gets ("Files..."), "Enter
// different sizes", the partition table (MBR or GPT), whether an MBR is
// aligned to 1 MB, and whether sticks get their capacity checked. Size mode, opened by Format,
// takes each partition's size in cylinders (shown also in MB), or in whole MB
// where the table lies on 1 MiB boundaries; the last partition takes the rest,
// and the sizes must add up to the total the dialog opened with. Labels are
// checked as they are typed: a label its file system cannot take is marked,
// the reason shows above the buttons and OK is disabled. Enter presses OK.
// The dialog binds its controls through a SettingsView and calls the handlers
// below on its controls' events.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "job/job_host.h"
#include "disk/plan.h"
#include "disk/size_rules.h"
#include "ui/settings_view.h"
#include "ui/size_texts.h"

namespace kelvorn {

class SettingsPresenter {
 public:
  // mode 1: plan mode; 0: size mode. `view` must outlive the presenter; it is
  // not used before OnInitDialog.
  SettingsPresenter(SettingsView& view, int mode);
  virtual ~SettingsPresenter() = default;

  // Set by the caller before the dialog runs, read back after OK.
  bool m_bPlanMode;
  int m_nTotalCylinders = 0;
  int m_nBytesPerCylinder = 0;
  int m_nCount = 4;
  int m_nType[8];
  std::string m_strLabel[8];
  int m_nSize[8];
  int m_bDifferentSizes = 0;
  std::string m_strContent[8];  // each row's folder; empty: no files
  bool m_bCapacityCheck = true;  // plan mode's "Check the real capacity of sticks first"
  int m_nTable = 0;              // plan mode's table: 0 MBR, 1 GPT
  bool m_bAlign = false;         // plan mode's "Align partitions to 1 MB"
  // Size mode: what a partition of each kind needs on this disk, by type code,
  // in the boxes' unit (fewest_of_type reads it).
  std::vector<std::int64_t> m_nFewest;
  bool m_bMegabytes = false;        // size mode: the boxes take whole MB (m_nBytesPerCylinder is 1 MiB)

  // The plan mode's fields from the plan, and back after OK.
  void load_plan(const PartitionPlan& plan);
  void take_plan(PartitionPlan& plan) const;
  // The size mode's fields from the sizes request, and back after OK.
  void load_sizes(const SizesRequest& request);
  void take_sizes(SizesRequest& request) const;

  // Moves the members into the controls (false) or reads them back (true);
  // false when a control holds what its member cannot take (the user has been told).
  bool UpdateData(bool save_and_validate);

  void OnInitDialog();
  void OnSelchangeCount();
  // The table list changed: "Align partitions to 1 MB" applies to an MBR only.
  void OnSelchangeTable();
  void OnDifferentSizes();
  void OnDefault();
  // Leaving the size box of row `edited` (0-based, rows 1 to 7 only) for
  // control `next`: the last row takes the rest, and each wrong entry is
  // shown once, naming its partition; not when the focus goes to OK or
  // Cancel, where OK says what is wrong and Cancel needs nothing.
  void OnKillfocusSize(int edited, int next = 0);
  void OnOkButton();
  // The Enter key: OK, unless a label holds it back.
  void OnEnter();
  // A size box's text changed: every row's size, the last row's rest and the
  // totals line follow at once (no message; the checks run when a box is
  // left and on OK).
  void OnSizeChanged();
  // A row's type or label changed: every label is checked, and the picture
  // of the layout follows.
  void OnRowChanged();
  // The row whose type list or label box is `id`, or -1.
  static int type_or_label_row(int id);
  // "Files..." of row `row` (0-based): the folder picker; choosing none clears the row.
  void OnFiles(int row);
  // The row whose "Files..." button is `id`, or -1.
  static int files_row(int id);

  // The size box of a row before the last (0-based row), or -1 for any other
  // control; only in size mode, where leaving one settles the last row.
  int settling_size_row(int id) const;

 private:
  static void wide_sizes(const int (&sizes)[8], std::int64_t (&wide)[8]) { std::copy(sizes, sizes + 8, wide); }
  void ShowRows();
  // Every visible row's label is one its file system can take; otherwise the
  // rule's message is shown and the first such label is selected.
  bool LabelsFit();
  // Marks each visible label its file system cannot take, shows the first
  // one's reason and holds OK back while there is one.
  void check_labels();
  // The line above the buttons: a label's problem, else in size mode the totals.
  void show_note();
  SizeUnit unit() const { return {m_nBytesPerCylinder, m_bMegabytes}; }
  bool read_row(int row);
  void write_row(int row);
  void set_defaults();
  int last_row() const { return m_nCount - 1; }
  // The row's exact size beside its cylinders, marked when FAT32 cannot take it.
  void show_row_size(int row, std::int64_t cylinders);
  void show_sizes(const std::int64_t (&sizes)[8]);
  // The picture of the rows as their controls hold them: sized by `sizes`
  // (size mode), or the plan's equal shares (null).
  void show_picture(const std::int64_t* sizes);
  void show_row_content(int row);
  // The fewest cylinders the file system of row `row` takes on this disk.
  std::int64_t fewest_cylinders(int row) const;
  // What each row's file system needs: its smallest bytes and its fewest
  // cylinders on this disk, as the size rules take them.
  void row_floors(std::uint64_t smallest[kMaxPartitions], std::int64_t fewest[kMaxPartitions]) const;
  void show_size_warning(const SizeWarning& warning, const std::int64_t (&sizes)[8]);
  void show_size_mode();

  SettingsView& view_;
  std::string label_note_;   // the first label's problem, empty when every label fits
  std::string sizes_note_;   // size mode: what the sizes add up to
  bool sizes_shown_ = false;  // size mode: the total is known
};

// A whole number as the size boxes take it: blanks around an optional sign and
// decimal digits, within 32 bits. False for anything else.
bool parse_whole_number(const std::string& text, int* value);

}  // namespace kelvorn
