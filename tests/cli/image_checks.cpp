#include "tests/cli/image_checks.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <sstream>
#include <vector>

#include "tests/support/system_tools.h"

namespace kelvorn::test {

namespace {

// Copies a byte range of a file into a new sparse file.
bool extract(const std::string& image, std::uint64_t offset, std::uint64_t length, const std::string& to) {
  int in = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  bool ok = in >= 0 && out >= 0;
  std::vector<char> buffer(1 << 20);
  for (std::uint64_t done = 0; ok && done < length;) {
    std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), length - done));
    ssize_t got = ::pread(in, buffer.data(), chunk, static_cast<off_t>(offset + done));
    ok = got == static_cast<ssize_t>(chunk);
    bool zero = ok && std::all_of(buffer.begin(), buffer.begin() + chunk, [](char c) { return c == 0; });
    if (ok && !zero) ok = ::pwrite(out, buffer.data(), chunk, static_cast<off_t>(done)) == got;
    done += chunk;
  }
  ok = ok && ::ftruncate(out, static_cast<off_t>(length)) == 0;
  if (in >= 0) ::close(in);
  if (out >= 0) ::close(out);
  return ok;
}

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

std::vector<DumpedPartition> sfdisk_partitions(const std::string& image, std::uint32_t sector_size, std::string* dump) {
  // sfdisk reads an image file in 512-byte sectors; other sector sizes are read
  // through a loop device of that sector size.
  std::unique_ptr<LoopDevice> loop;
  std::string target = image;
  if (sector_size != 512) {
    loop = std::make_unique<LoopDevice>(image, sector_size);
    if (loop->device().empty()) return {};
    target = loop->device();
  }
  CommandResult r = run_command({"sfdisk", "--dump", target});
  if (dump) *dump = r.output;
  std::vector<DumpedPartition> parts;
  if (r.exit_code != 0) return parts;
  std::regex line(R"((\d+) : start= *(\d+), size= *(\d+), type=([0-9a-f]+))");
  std::istringstream stream(r.output);
  for (std::string text; std::getline(stream, text);) {
    std::smatch m;
    if (!std::regex_search(text, m, line)) continue;
    parts.push_back({std::stoi(m[1]), std::stoull(m[2]), std::stoull(m[3]), std::stoi(m[4], nullptr, 16)});
  }
  return parts;
}

std::vector<CheckedPartition> check_partitions(const std::string& image, std::uint32_t sector_size) {
  std::vector<CheckedPartition> checked;
  TempDir dir("parts");
  for (const DumpedPartition& part : sfdisk_partitions(image, sector_size)) {
    if (part.type == 0x05) continue;
    CheckedPartition c;
    c.table = part;
    std::string file = dir.path() + "/p" + std::to_string(part.number);
    if (extract(image, part.start * sector_size, part.size * sector_size, file)) {
      CommandResult r = part.type == 0x83 ? run_command({"e2fsck", "-fn", file}) : run_command({"fsck.fat", "-n", file});
      c.checker_exit = r.exit_code;
      c.checker_output = r.output;
      c.label = trimmed(run_command({"blkid", "-o", "value", "-s", "LABEL", file}).output);
    }
    std::remove(file.c_str());
    checked.push_back(c);
  }
  return checked;
}

CliRun run_cli(const std::vector<std::string>& args, const std::string& input, bool interactive, bool progress_bar) {
  std::istringstream in(input);
  std::ostringstream out, err;
  cli::Terminal terminal{in, out, err};
  terminal.interactive = interactive;
  terminal.progress_bar = progress_bar;
  CliRun run;
  run.status = cli::run_cli(args, terminal);
  run.out = out.str();
  run.err = err.str();
  return run;
}

}  // namespace kelvorn::test
