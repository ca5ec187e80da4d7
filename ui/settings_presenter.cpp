// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/settings_presenter.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "job/format_job.h"
#include "registry/file_systems.h"
#include "res/resource.h"
#include "ui/folder_summary.h"

namespace kelvorn {

// Moves the dialog's settings between the fields and the controls, and decides when OK may close
// it. The caller loads the fields first; OnInitDialog then writes them out and sets up the plan or
// size view. From there the controls lead: handlers that need the fields call UpdateData(true)
// first and stop when a box is refused. Label checks and the picture read the controls directly,
// so they can be ahead of the fields. OK reads again, checks labels and, in size mode, sizes
// before closing.
bool parse_whole_number(const std::string& text, int* value) {
  std::size_t begin = text.find_first_not_of(" \t");
  std::size_t end = text.find_last_not_of(" \t");
  if (begin == std::string::npos) return false;
  std::string digits = text.substr(begin, end - begin + 1);
  bool negative = digits[0] == '-';
  if (digits[0] == '+' || negative) digits.erase(0, 1);
  // Ten digits cannot overflow std::stoll, so the range test below can decide: 2147483647 passes,
  // 2147483648 is refused. Leading zeros count as digits, so 00000000005 fails, as does "- 5" with
  // a blank after the sign.
  if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  long long number = std::stoll(digits) * (negative ? -1 : 1);
  if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) return false;
  *value = static_cast<int>(number);
  return true;
}

// Only stores the view. The sizes are zeroed here because set_defaults leaves them alone and the
// array has no initializer.
SettingsPresenter::SettingsPresenter(SettingsView& view, int mode) : m_bPlanMode(mode != 0), view_(view) {
  set_defaults();
  for (int& size : m_nSize) size = 0;
}

// The plan's own first-run defaults.
void SettingsPresenter::set_defaults() {
  const PartitionPlan defaults;
  m_nCount = defaults.count;
  m_bCapacityCheck = true;
  m_nTable = defaults.table == TableKind::Gpt ? 1 : 0;
  m_bAlign = defaults.align_mebibyte;
  for (int r = 0; r < kMaxPartitions; ++r) {
    m_nType[r] = defaults.types[r];
    m_strLabel[r] = defaults.labels[r];
    m_strContent[r] = defaults.content[r];
  }
}

void SettingsPresenter::load_plan(const PartitionPlan& plan) {
  m_nCount = plan.count;
  m_bDifferentSizes = plan.different_sizes ? 1 : 0;
  m_nTable = plan.table == TableKind::Gpt ? 1 : 0;
  m_bAlign = plan.align_mebibyte;
  std::copy(plan.types, plan.types + kMaxPartitions, m_nType);
  std::copy(plan.labels, plan.labels + kMaxPartitions, m_strLabel);
  std::copy(plan.content, plan.content + kMaxPartitions, m_strContent);
}

// The capacity check is carried neither here nor in load_plan; it stays in m_bCapacityCheck.
void SettingsPresenter::take_plan(PartitionPlan& plan) const {
  plan.count = m_nCount;
  plan.different_sizes = m_bDifferentSizes == 1;
  plan.table = m_nTable == 1 ? TableKind::Gpt : TableKind::Mbr;
  plan.align_mebibyte = m_bAlign;
  std::copy(m_nType, m_nType + kMaxPartitions, plan.types);
  std::copy(m_strLabel, m_strLabel + kMaxPartitions, plan.labels);
  for (int r = 0; r < kMaxPartitions; ++r) {
    // A folder chosen anew is read anew by the next run.
    if (plan.content[r] != m_strContent[r]) plan.content_trees[r].reset();
    // Must follow the comparison: assigned first, the two folders would match and the old tree
    // would be kept.
    plan.content[r] = m_strContent[r];
  }
}

void SettingsPresenter::write_row(int r) {
  const res::RowIds& ids = res::kRowIds[r];
  // A type code the list does not know shows as no selection.
  view_.select_entry(ids.type, find_file_system(m_nType[r]) ? m_nType[r] : -1);
  // A longer stored label is shown whole; reading it back refuses it.
  view_.limit_text(ids.label, std::max<int>(kMaxLabelLength, static_cast<int>(utf8_length(m_strLabel[r]))));
  view_.set_control_text(ids.label, m_strLabel[r]);
  view_.set_control_text(ids.size, std::to_string(m_nSize[r]));
  if (m_bPlanMode) show_row_content(r);
}

void SettingsPresenter::show_row_content(int r) {
  view_.set_control_text(res::kRowIds[r].content, folder_summary(m_strContent[r]));
}

int SettingsPresenter::files_row(int id) {
  for (int r = 0; r < 8; ++r) {
    if (res::kRowIds[r].files == id) return r;
  }
  return -1;
}

// The folder goes straight into the field, since read_row does not read it back. Hidden rows, from
// m_nCount on, are refused.
void SettingsPresenter::OnFiles(int row) {
  if (!m_bPlanMode || row < 0 || row >= m_nCount) return;
  const std::string title = "Files for Partition " + std::to_string(row + 1);
  // A picker cancelled (no folder chosen) keeps the row's folder.
  if (std::string chosen = view_.pick_folder(title, m_strContent[row]); !chosen.empty()) m_strContent[row] = chosen;
  show_row_content(row);
}

// Stores as it goes: a refused label leaves the new type in place, a refused size the new type and
// label, while the size keeps its old value. The size box is parsed in plan mode too, where it is
// hidden and holds the number write_row put there.
bool SettingsPresenter::read_row(int r) {
  const res::RowIds& ids = res::kRowIds[r];
  m_nType[r] = view_.selected_entry(ids.type);
  std::string label = view_.control_text(ids.label);
  if (utf8_length(label) > static_cast<std::size_t>(kMaxLabelLength)) {
    view_.show_message("Enter no more than 12 characters.");
    view_.focus_and_select(ids.label);
    return false;
  }
  // Back to the normal limit, which write_row may have raised for a long stored label.
  view_.limit_text(ids.label, kMaxLabelLength);
  m_strLabel[r] = label;
  if (!parse_whole_number(view_.control_text(ids.size), &m_nSize[r])) {
    view_.show_message("Please enter an integer.");
    view_.focus_and_select(ids.size);
    return false;
  }
  return true;
}

// Reading covers hidden rows too and stops at the first refused box. If row 3 is refused, rows 1
// and 2 are already stored, while rows 4 on and the check boxes keep their old values. The
// partition count is not read here; OnSelchangeCount relies on that.
bool SettingsPresenter::UpdateData(bool save) {
  for (int r = 0; r < 8; ++r) {
    if (!save) {
      write_row(r);
    } else if (!read_row(r)) {
      return false;
    }
  }
  if (save) {
    m_bDifferentSizes = view_.is_checked(res::IDC_DIFFERENT_SIZES) ? 1 : 0;
    if (m_bPlanMode) {
      m_bCapacityCheck = view_.is_checked(res::IDC_CAPACITY_CHECK);
      m_nTable = view_.selected_entry(res::IDC_TABLE) == 1 ? 1 : 0;
      m_bAlign = view_.is_checked(res::IDC_ALIGN);
    }
  } else {
    view_.set_checked(res::IDC_DIFFERENT_SIZES, m_bDifferentSizes != 0);
    view_.set_checked(res::IDC_CAPACITY_CHECK, m_bCapacityCheck);
    view_.select_entry(res::IDC_TABLE, m_nTable);
    view_.set_checked(res::IDC_ALIGN, m_bAlign);
    view_.enable_control(res::IDC_ALIGN, m_nTable != 1);
    // Comes after the rows are written, because the picture is drawn from the controls.
    if (m_bPlanMode) show_picture(nullptr);
  }
  return true;
}

void SettingsPresenter::show_note() {
  view_.set_control_text(res::IDC_NOTE, !label_note_.empty() ? label_note_ : m_bPlanMode ? std::string() : sizes_note_);
}

// Judges the text in the controls, so it works while the user types, before any read. Hidden rows
// count as having no problem, which clears a mark they had. The first problem found becomes the
// note, and that note also decides whether OK and Enter work.
void SettingsPresenter::check_labels() {
  label_note_.clear();
  for (int r = 0; r < 8; ++r) {
    const int id = res::kRowIds[r].label;
    const LabelProblem problem =
        r < m_nCount ? label_problem(view_.selected_entry(res::kRowIds[r].type), view_.control_text(id))
                     : LabelProblem::None;
    view_.mark_control(id, problem != LabelProblem::None);
    if (problem != LabelProblem::None && label_note_.empty()) label_note_ = label_problem_text(r, problem);
  }
  view_.enable_control(res::IDC_OK_BUTTON, label_note_.empty());
  show_note();
}

void SettingsPresenter::show_picture(const std::int64_t* sizes) {
  PartitionType types[8];
  std::string labels[8];
  for (int r = 0; r < m_nCount && r < 8; ++r) {
    types[r] = view_.selected_entry(res::kRowIds[r].type);
    labels[r] = view_.control_text(res::kRowIds[r].label);
  }
  view_.show_layout(sizes ? rows_picture(m_nCount, types, labels, sizes, m_nBytesPerCylinder, m_nTotalCylinders)
                          : plan_picture(m_nCount, types, labels));
}

void SettingsPresenter::OnRowChanged() {
  check_labels();
  if (m_bPlanMode) {
    show_picture(nullptr);
  } else {
    // Redraws the picture through show_sizes, but does nothing until show_size_mode has worked out
    // the total.
    OnSizeChanged();
  }
}

int SettingsPresenter::type_or_label_row(int id) {
  for (int r = 0; r < 8; ++r) {
    if (res::kRowIds[r].type == id || res::kRowIds[r].label == id) return r;
  }
  return -1;
}

// Enter calls the handler directly, so the disabled button alone would not hold it back.
void SettingsPresenter::OnEnter() {
  if (label_note_.empty()) OnOkButton();
}

void SettingsPresenter::OnInitDialog() {
  // A count of 0 would make last_row() -1 and index before the row tables.
  m_nCount = std::clamp(m_nCount, 1, kMaxPartitions);
  // The controls must be filled before show_size_mode, whose picture reads types and labels from
  // them.
  UpdateData(false);
  if (m_bPlanMode) {
    for (const res::RowIds& ids : res::kRowIds) {
      for (int id : {ids.size_caption, ids.size, ids.mb}) view_.show_control(id, false);
    }
    view_.show_control(res::IDC_CYLINDER_HEADING, false);
    view_.show_control(res::IDC_TOTALS, false);
  } else {
    show_size_mode();
  }
  view_.select_entry(res::IDC_COUNT, m_nCount - 1);
  ShowRows();
  UpdateData(false);
  check_labels();
}

void SettingsPresenter::ShowRows() {
  for (int r = 0; r < 8; ++r) {
    const res::RowIds& ids = res::kRowIds[r];
    const bool visible = r < m_nCount;
    for (int id : {ids.caption, ids.type, ids.label_caption, ids.label}) view_.show_control(id, visible);
    for (int id : {ids.size_caption, ids.size, ids.mb}) view_.show_control(id, visible && !m_bPlanMode);
    for (int id : {ids.files, ids.content}) view_.show_control(id, visible && m_bPlanMode);
  }
  if (m_bPlanMode) show_picture(nullptr);
}

// The rows are read under the old count. Going from 4 to 2 selects entry 1, so m_nCount becomes 2;
// if a box is refused, entry 3 is selected again. Rows that get hidden keep their values and
// reappear with them when the count rises.
void SettingsPresenter::OnSelchangeCount() {
  if (!UpdateData(true)) {
    view_.select_entry(res::IDC_COUNT, m_nCount - 1);
    return;
  }
  m_nCount = view_.selected_entry(res::IDC_COUNT) + 1;
  ShowRows();
  check_labels();
}

void SettingsPresenter::OnSelchangeTable() {
  view_.enable_control(res::IDC_ALIGN, view_.selected_entry(res::IDC_TABLE) != 1);
}

void SettingsPresenter::OnDifferentSizes() {
  if (!UpdateData(true)) return;
  ShowRows();
}

// The read comes first because set_defaults leaves the sizes and "different sizes" alone; without
// it, UpdateData(false) would write older values over what the user entered.
void SettingsPresenter::OnDefault() {
  if (!m_bPlanMode || !UpdateData(true)) return;
  set_defaults();
  view_.select_entry(res::IDC_COUNT, m_nCount - 1);
  ShowRows();
  UpdateData(false);
  check_labels();
}

// Checks the fields, not the controls, so it needs a successful UpdateData(true) before it.
bool SettingsPresenter::LabelsFit() {
  for (int r = 0; r < m_nCount; ++r) {
    const LabelProblem problem = label_problem(m_nType[r], m_strLabel[r]);
    if (problem == LabelProblem::None) continue;
    view_.show_message(label_problem_text(r, problem));
    view_.focus_and_select(res::kRowIds[r].label);
    return false;
  }
  return true;
}

void SettingsPresenter::OnOkButton() {
  if (!UpdateData(true) || !LabelsFit()) return;
  if (!m_bPlanMode) {
    std::int64_t sizes[8];
    // Widened to 64 bits: eight sizes near the int limit would overflow a 32-bit sum such as
    // show_size_warning makes.
    wide_sizes(m_nSize, sizes);
    // With -1, show_size_warning names no partition.
    int row = -1;
    std::uint64_t smallest[kMaxPartitions];
    std::int64_t fewest[kMaxPartitions];
    row_floors(smallest, fewest);
    const SizeMessage message =
        check_sizes_on_ok(m_nCount, m_nBytesPerCylinder, smallest, sizes, m_nTotalCylinders, &row, fewest);
    if (message != SizeMessage::None) {
      show_size_warning({message, row}, sizes);
      return;
    }
    if (!UpdateData(true)) return;
  }
  view_.close_dialog(true);
}

}  // namespace kelvorn
