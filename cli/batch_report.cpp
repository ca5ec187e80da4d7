// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/batch_report.h"

#include <algorithm>

#include "cli/terminal.h"

namespace kelvorn::cli {

namespace {

// Puts all messages on one line, so that a table row stays a single row: "a\nb" and "c" become "a
// b; c".
std::string joined(const std::vector<std::string>& texts) {
  std::string text;
  for (const std::string& t : texts) text += (text.empty() ? "" : "; ") + t;
  for (char& c : text) c = c == '\n' ? ' ' : c;
  return text;
}

// How a disk ended: its refusal or its run's messages.
std::string result_text(const DiskReport& disk) {
  if (!disk.refusal.empty()) return disk.refusal;
  if (!disk.progress.messages.empty()) return joined(disk.progress.messages);
  return disk.progress.asked ? "not formatted" : "refused";
}

// Never shortens: a text longer than width is returned whole.
std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

// A run that ended without asking failed its checks. One that asked and was then answered no is
// not refused, and result_text calls it "not formatted" if it left no message.
bool refused(const DiskReport& disk) { return !disk.refusal.empty() || (disk.ended && !disk.progress.asked); }

std::string disks_text(std::size_t count) { return count == 1 ? "this disk" : "these " + std::to_string(count) + " disks"; }

}  // namespace

std::string refusals_text(const std::vector<DiskReport>& disks) {
  std::string text;
  for (const DiskReport& disk : disks) {
    if (refused(disk)) text += disk.name + ": not formatted: " + result_text(disk) + "\n";
  }
  return text;
}

std::string batch_warning(const std::vector<DiskReport>& disks) {
  std::size_t count = 0, width = 0;
  // A first pass, because the heading needs the count and each row needs the widest name among the
  // disks that asked.
  for (const DiskReport& disk : disks) {
    if (!disk.progress.asked) continue;
    ++count;
    width = std::max(width, disk.name.size());
  }
  std::string text = "WARNING: All data on " + disks_text(count) + " will be deleted!\n";
  for (const DiskReport& disk : disks) {
    if (disk.progress.asked) text += "  " + padded(disk.name, width) + "  " + disk.identity + "\n";
  }
  return text + "Do you really want to format " + disks_text(count) + "?";
}

std::string progress_line(const DiskReport& disk, std::size_t name_width) {
  std::string line = padded(disk.name, name_width) + "  ";
  if (disk.ended || refused(disk)) {
    // Negative seconds mean the run never went past the answer, so no time is shown.
    return line + result_text(disk) + (disk.seconds >= 0 ? "  " + seconds_text(disk.seconds) : "");
  }
  const DiskProgress& p = disk.progress;
  // Before the first partition there is no bar to draw, only the status.
  if (p.started == 0) return line + p.status;
  return line + progress_bar_text(p.started, p.count, p.fraction, p.status) + "  " + seconds_text(disk.seconds);
}

std::string summary_table(const std::vector<DiskReport>& disks) {
  std::vector<std::vector<std::string>> rows = {{"Disk", "Identity", "Result", "Time"}};
  std::size_t formatted = 0;
  for (const DiskReport& disk : disks) {
    rows.push_back({disk.name, disk.identity.empty() ? "-" : disk.identity, result_text(disk),
                    disk.seconds >= 0 ? seconds_text(disk.seconds) : "-"});
    formatted += disk_formatted(disk);
  }
  // Only three of the four columns are measured; the time comes last and needs no padding. The
  // heading row is measured too, so a column is at least as wide as its title.
  std::size_t widths[3] = {};
  for (const auto& row : rows) {
    for (int c = 0; c < 3; ++c) widths[c] = std::max(widths[c], row[c].size());
  }
  std::string text;
  for (const auto& row : rows) {
    text += padded(row[0], widths[0]) + "  " + padded(row[1], widths[1]) + "  " + padded(row[2], widths[2]) + "  " +
            row[3] + "\n";
  }
  // The total includes refused disks: 3 disks with one refused and two formatted give "2 of 3".
  return text + std::to_string(formatted) + " of " + std::to_string(disks.size()) + " disks formatted.\n";
}

}  // namespace kelvorn::cli
