// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/linux/disk_enumeration.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kelvorn {

namespace {

constexpr std::size_t kDriveNumbers = 20;

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

// A file that can't be opened gives no characters, so a missing attribute and a blank one both
// come back as the empty string. Callers test only for empty.
std::string read_sysfs(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  std::string value = text.str();
  while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.pop_back();
  // Leading blanks go too. On an empty value the search finds nothing and returns npos, which the
  // minimum turns into a length of 0.
  value.erase(0, std::min(value.find_first_not_of(" \t"), value.size()));
  return value;
}

DiskIdentity system_disk_identity(const std::string& sys_block, const std::string& name) {
  const std::string device = sys_block + "/" + name + "/device/";
  return {read_sysfs(device + "vendor"), read_sysfs(device + "model"), read_sysfs(device + "serial"), "/dev/" + name};
}

bool natural_less(const std::string& a, const std::string& b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    bool da = std::isdigit(static_cast<unsigned char>(a[i])), db = std::isdigit(static_cast<unsigned char>(b[j]));
    if (da && db) {
      std::size_t ei = i, ej = j;
      while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
      while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
      std::string na = a.substr(i, ei - i), nb = b.substr(j, ej - j);
      // Digit runs are compared as text, so a run of any length can't overflow. Without leading
      // zeros the longer run is the larger number: "2" against "10" is decided by 1 < 2 digits,
      // and "007" equals "7". A run of zeros becomes empty, the smallest value.
      na.erase(0, std::min(na.find_first_not_of('0'), na.size()));
      nb.erase(0, std::min(nb.find_first_not_of('0'), nb.size()));
      if (na.size() != nb.size()) return na.size() < nb.size();
      if (na != nb) return na < nb;
      i = ei, j = ej;
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i, ++j;
    }
  }
  // At least one name is used up here, so the one with nothing left comes first: "sda" before
  // "sda1".
  if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
  // Names that differ only in leading zeros, such as "sda01" and "sda1", still get a fixed order,
  // so different names never count as equal in the sort.
  return a < b;
}

bool is_listed_disk(const std::string& sys_block, const std::string& name) {
  for (const char* excluded : {"ram", "zram", "sr", "dm-", "md"}) {
    if (starts_with(name, excluded)) return false;
  }
  std::string dir = sys_block + "/" + name;
  if (!std::filesystem::exists(dir + "/dev") || std::filesystem::exists(dir + "/partition")) return false;
  if (read_sysfs(dir + "/device/type") == "5") return false;  // CD/DVD drive
  std::string size = read_sysfs(dir + "/size");
  // The size is judged as text: a missing attribute, or one made up of zeros alone, means there is
  // no medium to list.
  return !size.empty() && size.find_first_not_of('0') != std::string::npos;
}

std::vector<std::string> system_disk_names() {
  const std::string sys_block = "/sys/block";
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(sys_block, error)) {
    std::string name = entry.path().filename().string();
    if (is_listed_disk(sys_block, name)) names.push_back(name);
  }
  // Sorting has to come before the cut, as the folder is read in no particular order and the cut
  // must drop the last names.
  std::sort(names.begin(), names.end(), natural_less);
  if (names.size() > kDriveNumbers) names.resize(kDriveNumbers);
  return names;
}

}  // namespace kelvorn
