// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/image_namespace.h"

#include <filesystem>
#include <system_error>

#include "os/disk_namespace.h"

namespace kelvorn {

std::optional<ImageName> parse_image_name(const std::string& file_name) {
  const std::string prefix = "disk", suffix = ".img";
  if (file_name.size() <= prefix.size() + suffix.size() || file_name.compare(0, prefix.size(), prefix) != 0 ||
      file_name.compare(file_name.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return std::nullopt;
  }
  std::string middle = file_name.substr(prefix.size(), file_name.size() - prefix.size() - suffix.size());
  std::size_t dot = middle.find('.');
  ImageName name;
  if (!parse_drive_number(middle.substr(0, dot), &name.drive_number)) return std::nullopt;
  while (dot != std::string::npos) {
    std::size_t next = middle.find('.', dot + 1);
    std::string marker = middle.substr(dot + 1, next == std::string::npos ? std::string::npos : next - dot - 1);
    if (marker == "fixed") {
      name.fixed = true;
    } else if (marker == "4k") {
      name.sector_size = 4096;
    } else {
      return std::nullopt;
    }
    dot = next;
  }
  return name;
}

namespace {

bool is_image_of_folder(const std::filesystem::directory_entry& entry, const std::string& folder) {
  std::error_code error;
  if (!entry.is_regular_file(error)) return false;
  if (!entry.is_symlink(error)) return true;
  const std::filesystem::path target = std::filesystem::canonical(entry.path(), error);
  return !error && target.parent_path() == std::filesystem::canonical(folder, error) && !error;
}

}  // namespace

std::string find_image(const std::string& folder, int drive_number, ImageName* name) {
  std::string found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::optional<ImageName> parsed = parse_image_name(entry.path().filename().string());
    if (!parsed || parsed->drive_number != drive_number) continue;
    // Only a regular file of the folder is a disk: a FIFO, socket, device or
    // folder of that name is passed over, never opened, and so is a link that
    // leads out of the folder (to a file the folder's owner could not format).
    if (!is_image_of_folder(entry, folder)) continue;
    if (!found.empty()) return {};  // ambiguous: two images claim the number
    found = entry.path().string();
    *name = *parsed;
  }
  return found;
}

}  // namespace kelvorn
