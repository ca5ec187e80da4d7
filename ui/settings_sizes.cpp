// SPDX-License-Identifier: GPL-3.0-or-later
// The settings dialog's size mode: the sizes asked for, in cylinders or whole
// MB, each row's size, the last row's rest, the totals and the messages.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "base/size_text.h"
#include "job/format_job.h"
#include "registry/file_systems.h"
#include "res/resource.h"
#include "table/gpt_layout.h"
#include "ui/settings_presenter.h"

namespace kelvorn {

void SettingsPresenter::load_sizes(const SizesRequest& request) {
  m_nCount = request.count;
  std::copy(request.types, request.types + kMaxPartitions, m_nType);
  std::copy(request.labels, request.labels + kMaxPartitions, m_strLabel);
  m_bMegabytes = request.in_mebibytes;
  if (!m_bMegabytes) {
    m_nBytesPerCylinder = request.bytes_per_cylinder;
    std::copy(request.sizes, request.sizes + kMaxPartitions, m_nSize);
    m_nFewest = request.fewest_cylinders;
    return;
  }
  m_nBytesPerCylinder = static_cast<int>(kMebibyte);
  for (int r = 0; r < kMaxPartitions; ++r) {
    m_nSize[r] = static_cast<int>(std::clamp<std::int64_t>(request.mebibytes[r], 0, std::numeric_limits<int>::max()));
  }
  // What each kind needs on this disk, in whole MB.
  const auto cylinder = static_cast<std::uint64_t>(static_cast<std::uint32_t>(request.bytes_per_cylinder));
  m_nFewest.clear();
  for (const std::int64_t cylinders : request.fewest_cylinders) {
    const auto fewest = static_cast<std::uint64_t>(std::max<std::int64_t>(cylinders, 0));
    m_nFewest.push_back(static_cast<std::int64_t>((fewest * cylinder + kMebibyte - 1) / kMebibyte));
  }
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

std::int64_t SettingsPresenter::fewest_cylinders(int row) const {
  const std::int64_t per_cylinder = m_nBytesPerCylinder > 0 ? m_nBytesPerCylinder : 1;
  const auto smallest = static_cast<std::int64_t>(file_system(m_nType[row]).smallest_bytes());
  return std::max<std::int64_t>(fewest_of_type(m_nFewest, m_nType[row]), (smallest + per_cylinder - 1) / per_cylinder);
}

void SettingsPresenter::row_floors(std::uint64_t smallest[kMaxPartitions], std::int64_t fewest[kMaxPartitions]) const {
  smallest_sizes(m_nCount, m_nType, smallest);
  for (int r = 0; r < kMaxPartitions; ++r) fewest[r] = r < m_nCount ? fewest_of_type(m_nFewest, m_nType[r]) : 0;
}

void SettingsPresenter::show_row_size(int row, std::int64_t cylinders) {
  const bool wrong = cylinders < 0 || below_smallest(file_system(m_nType[row]).smallest_bytes(), cylinders,
                                                     m_nBytesPerCylinder, fewest_of_type(m_nFewest, m_nType[row]));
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
  show_picture(sizes);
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
  wide_sizes(m_nSize, sizes);
  show_sizes(sizes);
  view_.set_control_text(res::IDC_TOTALS, cylinder_totals_line(m_nTotalCylinders, unit()));
  if (m_bMegabytes) view_.set_control_text(res::IDC_CYLINDER_HEADING, "MB");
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
  wide_sizes(m_nSize, sizes);
  std::uint64_t smallest[kMaxPartitions];
  std::int64_t fewest[kMaxPartitions];
  row_floors(smallest, fewest);
  const std::vector<SizeWarning> warnings =
      settle_last_row(m_nCount, m_nBytesPerCylinder, smallest, sizes, m_nTotalCylinders, edited, fewest);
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
      detail = at_least_detail(partition, file_system(m_nType[row]).smallest_bytes(), fewest_cylinders(row), unit());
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

}  // namespace kelvorn
