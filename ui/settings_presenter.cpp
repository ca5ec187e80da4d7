// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/settings_presenter.h"

#include "base/size_text.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "job/format_job.h"
#include "registry/file_systems.h"
#include "table/gpt_layout.h"
#include "res/resource.h"
#include "ui/folder_summary.h"

namespace kelvorn {

namespace {

void widen_sizes(const int (&sizes)[8], std::int64_t (&wide)[8]) { std::copy(sizes, sizes + 8, wide); }

}  // namespace

bool parse_whole_number(const std::string& text, int* value) {
  std::size_t begin = text.find_first_not_of(" \t");
  std::size_t end = text.find_last_not_of(" \t");
  if (begin == std::string::npos) return false;
  std::string digits = text.substr(begin, end - begin + 1);
  bool negative = digits[0] == '-';
  if (digits[0] == '+' || negative) digits.erase(0, 1);
  if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  long long number = std::stoll(digits) * (negative ? -1 : 1);
  if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) return false;
  *value = static_cast<int>(number);
  return true;
}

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
    plan.content[r] = m_strContent[r];
  }
}

void SettingsPresenter::load_sizes(const SizesRequest& request) {
  m_nCount = request.count;
  std::copy(request.types, request.types + kMaxPartitions, m_nType);
  std::copy(request.labels, request.labels + kMaxPartitions, m_strLabel);
  m_bMegabytes = request.in_mebibytes;
  if (!m_bMegabytes) {
    m_nBytesPerCylinder = request.bytes_per_cylinder;
    std::copy(request.sizes, request.sizes + kMaxPartitions, m_nSize);
    m_nFewestFat32 = request.fewest_fat32_cylinders;
    return;
  }
  m_nBytesPerCylinder = static_cast<int>(kMebibyte);
  for (int r = 0; r < kMaxPartitions; ++r) {
    m_nSize[r] = static_cast<int>(std::clamp<std::int64_t>(request.mebibytes[r], 0, std::numeric_limits<int>::max()));
  }
  // What FAT32 needs on this disk, in whole MB.
  const auto cylinder = static_cast<std::uint64_t>(static_cast<std::uint32_t>(request.bytes_per_cylinder));
  const std::uint64_t fewest = static_cast<std::uint64_t>(std::max<std::int64_t>(request.fewest_fat32_cylinders, 0));
  m_nFewestFat32 = static_cast<std::int64_t>((fewest * cylinder + kMebibyte - 1) / kMebibyte);
}

void SettingsPresenter::take_sizes(SizesRequest& request) const {
  if (m_bMegabytes) {
    for (int r = 0; r < kMaxPartitions; ++r) request.bytes[r] = r < m_nCount ? unit_bytes(m_nSize[r], unit()) : 0;
  } else {
    std::copy(m_nSize, m_nSize + kMaxPartitions, request.sizes);
  }
  std::copy(m_nType, m_nType + kMaxPartitions, request.types);
  std::copy(m_strLabel, m_strLabel + kMaxPartitions, request.labels);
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

int SettingsPresenter::label_row(int id) {
  for (int r = 0; r < 8; ++r) {
    if (res::kRowIds[r].label == id) return r;
  }
  return -1;
}

int SettingsPresenter::type_row(int id) {
  for (int r = 0; r < 8; ++r) {
    if (res::kRowIds[r].type == id) return r;
  }
  return -1;
}

int SettingsPresenter::files_row(int id) {
  for (int r = 0; r < 8; ++r) {
    if (res::kRowIds[r].files == id) return r;
  }
  return -1;
}

void SettingsPresenter::OnFiles(int row) {
  if (!m_bPlanMode || row < 0 || row >= m_nCount) return;
  const std::string title = "Files for Partition " + std::to_string(row + 1);
  // A picker cancelled (no folder chosen) keeps the row's folder.
  if (std::string chosen = view_.pick_folder(title, m_strContent[row]); !chosen.empty()) m_strContent[row] = chosen;
  show_row_content(row);
}

bool SettingsPresenter::read_row(int r) {
  const res::RowIds& ids = res::kRowIds[r];
  m_nType[r] = view_.selected_entry(ids.type);
  std::string label = view_.control_text(ids.label);
  if (utf8_length(label) > static_cast<std::size_t>(kMaxLabelLength)) {
    view_.show_message("Enter no more than 12 characters.");
    view_.focus_and_select(ids.label);
    return false;
  }
  view_.limit_text(ids.label, kMaxLabelLength);
  m_strLabel[r] = label;
  if (!parse_whole_number(view_.control_text(ids.size), &m_nSize[r])) {
    view_.show_message("Please enter an integer.");
    view_.focus_and_select(ids.size);
    return false;
  }
  return true;
}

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
  }
  return true;
}

std::int64_t SettingsPresenter::fewest_fat32() const {
  const std::int64_t per_cylinder = m_nBytesPerCylinder > 0 ? m_nBytesPerCylinder : 1;
  return std::max<std::int64_t>(m_nFewestFat32, (kMinFat32Bytes + per_cylinder - 1) / per_cylinder);
}

void SettingsPresenter::show_row_size(int row, std::int64_t cylinders) {
  const bool wrong = cylinders < 0 || fat32_too_small(m_nType[row], cylinders, m_nBytesPerCylinder, m_nFewestFat32);
  view_.set_control_text(res::kRowIds[row].mb, (wrong ? "! " : "") + size_text(unit_bytes(cylinders, unit())));
}

void SettingsPresenter::show_sizes(const std::int64_t (&sizes)[8]) {
  std::int64_t typed = 0;  // the rows before the last, which takes the rest
  for (int r = 0; r < m_nCount; ++r) {
    show_row_size(r, sizes[r]);
    if (r != last_row()) typed += std::max<std::int64_t>(sizes[r], 0);  // a box that holds no number counts as empty
  }
  sizes_note_ = sizes_totals_line({unit(), m_nTotalCylinders, typed}, m_nCount);
  show_note();
}

void SettingsPresenter::show_note() {
  view_.set_control_text(res::IDC_NOTE, !label_note_.empty() ? label_note_ : m_bPlanMode ? std::string() : sizes_note_);
}

void SettingsPresenter::OnSizeChanged() {
  if (m_bPlanMode || !sizes_shown_) return;  // boxes filled before the total is known
  std::int64_t sizes[8] = {};
  std::int64_t typed = 0;
  for (int r = 0; r < last_row(); ++r) {
    int size = 0;
    sizes[r] = parse_whole_number(view_.control_text(res::kRowIds[r].size), &size) ? size : -1;  // marked
    typed += std::max<std::int64_t>(sizes[r], 0);
  }
  // The last row shows the rest as the user types; none when the others
  // take more than there is (the totals line says how much too much).
  sizes[last_row()] = std::max<std::int64_t>(m_nTotalCylinders - typed, 0);
  view_.set_control_text(res::kRowIds[last_row()].size, std::to_string(sizes[last_row()]));
  show_sizes(sizes);
}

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

void SettingsPresenter::OnLabelChanged() { check_labels(); }

void SettingsPresenter::OnEnter() {
  if (label_note_.empty()) OnOkButton();
}

void SettingsPresenter::show_size_mode() {
  view_.show_control(res::IDC_DIFFERENT_SIZES, false);
  view_.enable_control(res::IDC_COUNT, false);
  view_.show_control(res::IDC_DEFAULT, false);
  for (int id : {res::IDC_CAPACITY_CHECK, res::IDC_TABLE_CAPTION, res::IDC_TABLE, res::IDC_ALIGN}) {
    view_.show_control(id, false);
  }
  // The last row takes the rest: its box shows it, greyed, and takes no typing.
  view_.make_read_only(res::kRowIds[last_row()].size);
  view_.enable_control(res::kRowIds[last_row()].size, false);
  long long total = 0;
  for (int r = 0; r < m_nCount; ++r) total += m_nSize[r];
  m_nTotalCylinders = static_cast<int>(total);
  sizes_shown_ = true;
  std::int64_t sizes[8];
  widen_sizes(m_nSize, sizes);
  show_sizes(sizes);
  view_.set_control_text(res::IDC_TOTALS, cylinder_totals_line(m_nTotalCylinders, unit()));
  if (m_bMegabytes) view_.set_control_text(res::IDC_CYLINDER_HEADING, "MB");
}

void SettingsPresenter::OnInitDialog() {
  m_nCount = std::clamp(m_nCount, 1, kMaxPartitions);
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
}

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

void SettingsPresenter::OnDefault() {
  if (!m_bPlanMode || !UpdateData(true)) return;
  set_defaults();
  view_.select_entry(res::IDC_COUNT, m_nCount - 1);
  ShowRows();
  UpdateData(false);
  check_labels();
}

int SettingsPresenter::settling_size_row(int id) const {
  if (m_bPlanMode) return -1;
  for (int r = 0; r < last_row(); ++r) {
    if (res::kRowIds[r].size == id) return r;
  }
  return -1;
}

void SettingsPresenter::OnKillfocusSize(int edited, int next) {
  // On the way to OK or Cancel nothing is said: OK gives the reason, if any.
  const bool quiet = next == res::IDC_OK_BUTTON || next == res::IDCANCEL;
  if (quiet) {
    OnSizeChanged();
    return;
  }
  if (!UpdateData(true)) return;
  std::int64_t sizes[8];
  widen_sizes(m_nSize, sizes);
  const std::vector<SizeWarning> warnings =
      settle_last_row(m_nCount, m_nBytesPerCylinder, m_nType, sizes, m_nTotalCylinders, edited, m_nFewestFat32);
  m_nSize[last_row()] = static_cast<int>(sizes[last_row()]);
  show_sizes(sizes);
  for (const SizeWarning& warning : warnings) show_size_warning(warning, sizes);
  UpdateData(false);
}

void SettingsPresenter::show_size_warning(const SizeWarning& warning, const std::int64_t (&sizes)[8]) {
  const int row = warning.row;
  const std::string partition = row < 0 ? std::string() : partition_title(row, m_nType[row], m_strLabel[row]);
  std::int64_t entered = 0;
  std::int64_t others = 0;  // the rows a too big row shares the disk with, the last one aside
  for (int r = 0; r < m_nCount; ++r) {
    entered += sizes[r];
    if (r != row && r != last_row()) others += sizes[r];
  }
  std::string detail;
  switch (warning.message) {
    case SizeMessage::AtLeast32Mb:
      detail = at_least_detail(partition, fewest_fat32(), unit());
      break;
    case SizeMessage::TooBig:
      detail = too_big_detail(partition, m_nTotalCylinders - others, unit());
      break;
    case SizeMessage::WrongSizes:
      detail = wrong_sizes_detail(entered, m_nTotalCylinders, unit());
      break;
    case SizeMessage::None:
      return;
  }
  view_.show_message(std::string(size_message_text(warning.message)) + "\n" + detail);
}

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
    widen_sizes(m_nSize, sizes);
    int row = -1;
    const SizeMessage message =
        check_sizes_on_ok(m_nCount, m_nBytesPerCylinder, m_nType, sizes, m_nTotalCylinders, &row, m_nFewestFat32);
    if (message != SizeMessage::None) {
      show_size_warning({message, row}, sizes);
      return;
    }
    if (!UpdateData(true)) return;
  }
  view_.close_dialog(true);
}

}  // namespace kelvorn
