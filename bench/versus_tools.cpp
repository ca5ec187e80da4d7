// SPDX-License-Identifier: GPL-3.0-or-later
// The default plan through kelvorn-cli against the same table and file
// systems made by the standard tools: sfdisk with kelvorn's own table, then
// mkfs.fat and mke2fs with the geometry and options kelvorn chose (read from
// its boot sector and superblocks), then one sync of the target. Runs both,
// interleaved, on sparse 4, 32 and 128 GiB images and, as root, on a loop
// device over a sparse 32 GiB image; prints each time and the ratio.
//
//   bench_versus_tools [path/to/kelvorn-cli] [runs] [images|loop]
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/standard_tools.h"

namespace {

using kelvorn::bench::Partition;
using kelvorn::bench::partitions_of;
using kelvorn::bench::run;
using kelvorn::bench::sparse_temp_image;
using kelvorn::bench::tools_command;

struct Target;
double tools_seconds(const Target& t, const std::string& dump_file, const std::string& image,
                     const std::vector<Partition>& parts);

struct Target {
  std::string path;   // what both write to
  std::string image;  // its backing file
};

Target make_target(std::uint64_t size, bool loop) {
  Target t{{}, sparse_temp_image("versus", size)};
  t.path = t.image;
  if (loop && !t.image.empty()) {
    auto attach = run({"losetup", "--find", "--show", t.image});
    t.path = attach.output.substr(0, attach.output.find('\n'));
    if (attach.status != 0 || t.path.empty()) t.path.clear();
  }
  return t;
}

void drop_target(const Target& t, bool loop) {
  if (loop && !t.path.empty()) run({"losetup", "--detach", t.path});
  std::filesystem::remove(t.image);
}

double tools_seconds(const Target& t, const std::string& dump_file, const std::string& image,
                     const std::vector<Partition>& parts) {
  const std::string cmd = tools_command(t.path, dump_file, image, parts);
  auto r = run({"sh", "-c", cmd + " 2>&1"});
  if (r.status == 0) return r.seconds;
  std::fprintf(stderr, "the tools failed: %s\n%s\n", cmd.c_str(), r.output.c_str());
  return -1;
}

double kelvorn_seconds(const std::string& cli, const std::string& settings, const Target& t, bool loop) {
  std::vector<std::string> args = {cli, "format", loop ? "--device" : "--image", t.path, "--yes", "--settings", settings};
  if (loop) args.push_back("--all");
  auto r = run(args);
  return r.status == 0 ? r.seconds : -1;
}

// One size: a first kelvorn run yields the table and the file systems' options.
bool compare(const std::string& cli, const std::string& folder, const char* name, std::uint64_t size, bool loop,
             int runs) {
  const std::string settings = folder + "/default-plan.ini";  // never written: the default plan
  Target first = make_target(size, false);
  if (kelvorn_seconds(cli, settings, first, false) < 0) return false;
  const std::string dump = run({"sfdisk", "--dump", first.image}).output;
  const std::string dump_file = folder + "/table.sfdisk";
  std::ofstream(dump_file) << dump;
  const std::vector<Partition> parts = partitions_of(dump);
  double kelvorn_total = 0, tools_total = 0;
  for (int i = 0; i < runs; ++i) {
    for (int side = 0; side < 2; ++side) {
      const bool kelvorn_side = (side == 0) == (i % 2 == 0);  // interleaved, each side first in turn
      Target t = make_target(size, loop);
      if (t.path.empty()) return false;
      double s = kelvorn_side ? kelvorn_seconds(cli, settings, t, loop) : tools_seconds(t, dump_file, first.image, parts);
      drop_target(t, loop);
      if (s < 0) return false;
      (kelvorn_side ? kelvorn_total : tools_total) += s;
      std::printf("%-22s run %d  %-7s %.3f s\n", name, i + 1, kelvorn_side ? "kelvorn" : "tools", s);
    }
  }
  std::printf("%-22s kelvorn %.3f s, tools %.3f s, ratio %.2f\n\n", name, kelvorn_total / runs, tools_total / runs,
              kelvorn_total / tools_total);
  drop_target(first, false);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string cli, folder;
  if (!kelvorn::bench::cli_bench_start(argc, argv, &cli, &folder)) return 1;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  const std::string only = argc > 3 ? argv[3] : "";
  std::printf("default plan: kelvorn-cli against sfdisk + mkfs.fat + 3 x mke2fs + sync, %d runs each\n\n", runs);
  bool ok = only == "loop" || (compare(cli, folder, "sparse 4 GiB image", 4ull << 30, false, runs) &&
                               compare(cli, folder, "sparse 32 GiB image", 32ull << 30, false, runs) &&
                               compare(cli, folder, "sparse 128 GiB image", 128ull << 30, false, runs));
  if (only == "images") {
  } else if (::geteuid() != 0) {
    std::printf("loop device: skipped (needs root)\n");
  } else {
    ok = compare(cli, folder, "32 GiB loop device", 32ull << 30, true, runs) && ok;
  }
  std::filesystem::remove_all(folder);
  return ok ? 0 : 1;
}
