// SPDX-License-Identifier: GPL-3.0-or-later
// The standard tools' run that the benchmarks set against kelvorn's default
// plan: sfdisk with kelvorn's own table, then mkfs.fat and mke2fs with the
// geometry and options kelvorn chose (read from its boot sector and
// superblocks on the image of a first kelvorn run), then one sync of the target.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kelvorn::bench {

inline std::uint32_t le(const std::vector<unsigned char>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + i];
  return v;
}

inline std::vector<unsigned char> read_bytes(const std::string& path, std::uint64_t at, std::size_t length) {
  std::vector<unsigned char> out(length);
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(at));
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(length));
  return out;
}

struct Partition {
  std::uint64_t start = 0, sectors = 0;  // 512-byte sectors
  std::string type;
};

// The partitions of `dump` (sfdisk --dump), in table order.
inline std::vector<Partition> partitions_of(const std::string& dump) {
  std::vector<Partition> out;
  std::istringstream lines(dump);
  for (std::string line; std::getline(lines, line);) {
    const auto start = line.find("start=");
    if (start == std::string::npos) continue;
    Partition p;
    p.start = std::strtoull(line.c_str() + start + 6, nullptr, 10);
    p.sectors = std::strtoull(line.c_str() + line.find("size=") + 5, nullptr, 10);
    p.type = line.substr(line.find("type=") + 5, 2);
    if (p.type != "5" && p.type != "f" && p.type != "5," && p.type != "f,") out.push_back(p);
  }
  return out;
}

// mkfs.fat with the boot sector kelvorn wrote for `p`.
inline std::string mkfs_fat(const std::string& target, const std::string& image, const Partition& p) {
  const auto boot = read_bytes(image, p.start * 512, 512);
  std::ostringstream cmd;
  cmd << "mkfs.fat -I -F 32 -n SWAP -s " << le(boot, 13, 1) << " -R " << le(boot, 14, 2) << " -f " << le(boot, 16, 1)
      << " -h " << p.start << " --offset " << p.start << " " << target << " " << p.sectors / 2;
  return cmd.str();
}

// mke2fs with the superblock kelvorn wrote for `p`.
inline std::string mke2fs(const std::string& target, const std::string& image, const Partition& p) {
  const auto sb = read_bytes(image, p.start * 512 + 1024, 1024);
  const std::uint32_t block = 1024u << le(sb, 24, 4);
  const std::uint32_t compat = le(sb, 92, 4), incompat = le(sb, 96, 4), ro = le(sb, 100, 4);
  std::string features = "none";
  if (compat & 0x8) features += ",ext_attr";
  if (compat & 0x10) features += ",resize_inode";
  if (compat & 0x20) features += ",dir_index";
  if (incompat & 0x2) features += ",filetype";
  if (ro & 0x1) features += ",sparse_super";
  if (ro & 0x2) features += ",large_file";
  std::string label(reinterpret_cast<const char*>(sb.data() + 120), 16);
  label = label.c_str();
  const double reserved = 100.0 * le(sb, 8, 4) / le(sb, 4, 4);
  std::ostringstream cmd;
  cmd << "mke2fs -q -F -t ext2 -O " << features << " -b " << block << " -N " << le(sb, 0, 4) << " -I "
      << le(sb, 88, 2) << " -g " << le(sb, 32, 4) << " -m " << reserved << " -L '" << label << "' -E offset="
      << p.start * 512 << " " << target << " " << le(sb, 4, 4);
  return cmd.str();
}

// The tools' whole run on `target` as one shell command, timed as one child.
inline std::string tools_command(const std::string& target, const std::string& dump_file, const std::string& image,
                          const std::vector<Partition>& parts) {
  std::string cmd = "sfdisk -q --no-reread --no-tell-kernel " + target + " < " + dump_file;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    cmd += " && " + (k == 0 ? mkfs_fat(target, image, parts[k]) : mke2fs(target, image, parts[k]));
  }
  return cmd + " >/dev/null && sync " + target;
}

}  // namespace kelvorn::bench
