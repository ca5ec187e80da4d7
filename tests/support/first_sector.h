// SPDX-License-Identifier: GPL-3.0-or-later
// Whether an image file's first sector (its partition table's) is still all zeros.
#pragma once

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace kelvorn::test {

inline bool first_sector_blank(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> sector(512, 1);
  in.read(sector.data(), 512);
  return in.gcount() == 512 && std::count(sector.begin(), sector.end(), 0) == 512;
}

}  // namespace kelvorn::test
