// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/image_partitions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <regex>
#include <sstream>

#include "tests/support/system_tools.h"

namespace kelvorn::test {

std::vector<DumpedPartition> sfdisk_partitions(const std::string& image, std::uint32_t sector_size,
                                               std::string* dump) {
  // sfdisk reads an image file in 512-byte sectors; other sector sizes are read
  // through a loop device of that sector size. A block device it reads in its
  // own sector size: a loop device stacked on it would write-open it, and
  // udev answers the closing by having the kernel re-read its partitions.
  std::unique_ptr<LoopDevice> loop;
  std::string target = image;
  struct stat st {};
  const bool block_device = ::stat(image.c_str(), &st) == 0 && S_ISBLK(st.st_mode);
  if (sector_size != 512 && !block_device) {
    loop = std::make_unique<LoopDevice>(image, sector_size);
    if (loop->device().empty()) return {};
    target = loop->device();
  }
  CommandResult r = run_command({"sfdisk", "--dump", target});
  if (dump) *dump = r.output;
  std::vector<DumpedPartition> parts;
  if (r.exit_code != 0) return parts;
  // An MBR's type is a hex code, a GPT's a GUID (FAT32 and ext2 taken as their MBR codes).
  std::regex line(R"((\d+) : start= *(\d+), size= *(\d+), type=([0-9A-Fa-f-]+))");
  std::istringstream stream(r.output);
  for (std::string text; std::getline(stream, text);) {
    std::smatch m;
    if (!std::regex_search(text, m, line)) continue;
    const std::string type = m[4];
    const bool guid = type.find('-') != std::string::npos;
    const int code = !guid ? std::stoi(type, nullptr, 16) : type == "0FC63DAF-8483-4772-8E79-3D69D8477DE4" ? 0x83 : 0x0B;
    parts.push_back({std::stoi(m[1]), std::stoull(m[2]), std::stoull(m[3]), code, guid ? type : std::string()});
  }
  return parts;
}

namespace {

// Copies [from, to) in pieces of up to 1 MiB, placing each byte at its offset minus base. A short
// read just makes the next round start later, but reaching the end of the file before `to` is a
// failure, as is a short write.
bool copy_extent(int in, int out, std::uint64_t from, std::uint64_t to, std::uint64_t base) {
  std::vector<char> buffer(1 << 20);
  while (from < to) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), to - from));
    const ssize_t got = pread(in, buffer.data(), want, static_cast<off_t>(from));
    if (got <= 0) return false;
    if (pwrite(out, buffer.data(), static_cast<std::size_t>(got), static_cast<off_t>(from - base)) != got) {
      return false;
    }
    from += static_cast<std::uint64_t>(got);
  }
  return true;
}

}  // namespace

bool extract_sparse_range(const std::string& source, std::uint64_t offset, std::uint64_t length,
                          const std::string& target) {
  const int in = open(source.c_str(), O_RDONLY);
  const int out = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The target gets its full length up front, so ranges skipped below read as zeros and a hole at
  // the end still counts towards the size.
  bool ok = in >= 0 && out >= 0 && ftruncate(out, static_cast<off_t>(length)) == 0;
  const std::uint64_t end = offset + length;
  for (std::uint64_t at = offset; ok && at < end;) {
    // Jumps to the next data at or after `at`. With offset 1 MiB and the first data at 3 MiB,
    // nothing is copied for the gap and the data lands at 2 MiB in the target.
    const off_t data = lseek(in, static_cast<off_t>(at), SEEK_DATA);
    if (data < 0) {
      ok = errno == ENXIO;  // nothing but holes up to the end of the file
      break;
    }
    if (static_cast<std::uint64_t>(data) >= end) break;
    off_t hole = lseek(in, data, SEEK_HOLE);
    // Without a known end of the data, the rest of the range is copied as data.
    if (hole < 0) hole = static_cast<off_t>(end);
    const std::uint64_t stop = std::min<std::uint64_t>(static_cast<std::uint64_t>(hole), end);
    ok = copy_extent(in, out, static_cast<std::uint64_t>(data), stop, offset);
    at = stop;
  }
  if (in >= 0) close(in);
  // close comes first in the condition so that it runs even after an earlier failure; its own
  // result counts because a write error may surface only there.
  if (out >= 0) ok = close(out) == 0 && ok;
  return ok;
}

namespace {

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

std::vector<CheckedPartition> check_partitions(const std::string& image, std::uint32_t sector_size) {
  std::vector<CheckedPartition> checked;
  TempDir dir("parts");
  for (const DumpedPartition& part : sfdisk_partitions(image, sector_size)) {
    if (part.type == 0x05) continue;
    CheckedPartition c;
    c.table = part;
    std::string file = dir.path() + "/p" + std::to_string(part.number);
    if (extract_sparse_range(image, part.start * sector_size, part.size * sector_size, file)) {
      // A GPT's basic data partition holds FAT32 or exFAT: blkid tells which.
      const bool exfat = part.type == 0x07 ||
                         (!part.type_guid.empty() && part.type == 0x0B &&
                          trimmed(run_command({"blkid", "-p", "-o", "value", "-s", "TYPE", file}).output) == "exfat");
      CommandResult r = part.type == 0x83 ? run_command({"e2fsck", "-fn", file})
                        : exfat           ? run_command({"fsck.exfat", "-n", file})
                                          : run_command({"fsck.fat", "-n", file});
      c.checker_exit = r.exit_code;
      c.checker_output = r.output;
      c.label = trimmed(run_command({"blkid", "-o", "value", "-s", "LABEL", file}).output);
    }
    std::remove(file.c_str());
    checked.push_back(c);
  }
  return checked;
}

}  // namespace kelvorn::test
