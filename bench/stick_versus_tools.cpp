// SPDX-License-Identifier: GPL-3.0-or-later
// The default plan on a USB stick's speed: kelvorn-cli against the standard
// tools (sfdisk, mkfs.fat, mke2fs, as bench_versus_tools runs them) on a
// FUSE-served stick model (see tests/support/stick_model.h) that counts each
// request's cost on a model clock. For each preset and size, three sticks:
// one that reads as zeros (new), one the standard tools formatted just
// before, one full of old data. Prints the model time and the request counts
// of each side, the ratio, the capacity check's share of a format run (the
// run with the check less the run without it), `check` on its own, and what
// the run costs less its two cache push-outs at the model's costs (the
// check's rewrite of the stick's first MiBs, read and written; the
// read-back's, the zeros the run owes written last, which on a stick of old
// data the run writes anyway), which no cleverness in writing can make cheaper.
// Needs root (loop devices, /dev/fuse).
//
//   bench_stick_versus_tools [path/to/kelvorn-cli] [usb2|usb3|both] [GiB,GiB,...] [trace-folder]
//
// With a trace folder, each run's requests are listed there, a file per run.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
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
#include "job/cache_push_out.h"
#include "tests/support/fuse_disk.h"

namespace {

using kelvorn::bench::Partition;
using kelvorn::bench::run;
using kelvorn::test::FuseDisk;
using kelvorn::test::FuseDiskOptions;
using kelvorn::test::StickCosts;
using kelvorn::test::StickFigures;

constexpr std::uint64_t kGiB = 1ull << 30;

enum class Stick { New, ToolsFormatted, OldData };
const char* stick_name(Stick s) {
  return s == Stick::New ? "(a) new, reads as zeros" : s == Stick::ToolsFormatted ? "(b) formatted by the tools"
                                                                                   : "(c) full of old data";
}

// What one size needs for the tools: kelvorn's table and its file systems' options.
struct Reference {
  std::string image, dump_file;
  std::vector<Partition> parts;
};

struct Bench {
  std::string cli, folder, settings;
  StickCosts costs;
  std::string trace_folder;
};

std::string tools_on(const Reference& ref, const std::string& device) {
  return kelvorn::bench::tools_command(device, ref.dump_file, ref.image, ref.parts);
}

// Runs `argv` against the stick and returns what the stick did meanwhile;
// false when the run failed.
bool measured(FuseDisk& disk, const std::vector<std::string>& argv, StickFigures* out) {
  run({"blockdev", "--flushbufs", disk.device()});  // nothing answered from the system's cache
  const StickFigures before = disk.stick_figures();
  const auto r = run(argv);
  *out = disk.stick_figures().since(before);
  if (r.status != 0) std::fprintf(stderr, "failed (exit %d): %s\n", r.status, argv[0].c_str());
  return r.status == 0;
}

std::vector<std::string> kelvorn_format(const Bench& b, const std::string& device, bool checked) {
  std::vector<std::string> argv = {b.cli, "format", "--device", device, "--all", "--yes", "--settings", b.settings};
  if (!checked) argv.push_back("--no-capacity-check");
  return argv;
}

enum class Side { Kelvorn, KelvornUnchecked, Tools, Check };

// A fresh stick of `kind`, then one side's run on it.
bool one_run(const Bench& b, const Reference& ref, std::uint64_t size, Stick kind, Side side, StickFigures* out) {
  FuseDiskOptions options;
  options.stick = b.costs;
  options.old_data = kind == Stick::OldData;
  if (!b.trace_folder.empty()) {
    static const char* sides[] = {"kelvorn", "unchecked", "tools", "check"};
    options.trace = b.trace_folder + "/" + std::to_string(size / kGiB) + "g-" + std::to_string(static_cast<int>(kind)) +
                    "-" + sides[static_cast<int>(side)] + ".trace";
    std::filesystem::remove(options.trace);
  }
  FuseDisk disk(size, size, kelvorn::CounterfeitKind::Wrap, options);
  if (!disk.unavailable().empty()) {
    std::fprintf(stderr, "no stick: %s\n", disk.unavailable().c_str());
    return false;
  }
  if (kind == Stick::ToolsFormatted && run({"sh", "-c", tools_on(ref, disk.device()) + " 2>&1"}).status != 0) {
    return false;
  }
  switch (side) {
    case Side::Kelvorn:
    case Side::KelvornUnchecked:
      return measured(disk, kelvorn_format(b, disk.device(), side == Side::Kelvorn), out);
    case Side::Tools:
      return measured(disk, {"sh", "-c", tools_on(ref, disk.device())}, out);
    case Side::Check:
      return measured(disk, {b.cli, "check", "--device", disk.device(), "--all"}, out);
  }
  return false;
}

// The model time of rewriting the first `bytes` of the stick as they are: one
// sequential read, one sequential write.
double push_out_seconds(const StickCosts& c, std::uint64_t bytes) {
  return static_cast<double>(bytes) / c.read_bytes_per_second + static_cast<double>(bytes) / c.write_bytes_per_second +
         static_cast<double>(c.seek_ns) / 1e9;
}

std::string figures_text(const StickFigures& f) {
  char line[200];
  std::snprintf(line, sizeof line, "%8.3f s  %6llu reads %8.1f MB  %6llu writes %8.1f MB  %5llu seeks", f.seconds(),
                static_cast<unsigned long long>(f.reads), f.bytes_read / 1e6, static_cast<unsigned long long>(f.writes),
                f.bytes_written / 1e6, static_cast<unsigned long long>(f.seeks));
  return line;
}

bool reference_for(const Bench& b, std::uint64_t size, Reference* ref) {
  ref->image = kelvorn::bench::sparse_temp_image("stick-ref", size);
  const auto r = run({b.cli, "format", "--image", ref->image, "--yes", "--settings", b.settings});
  if (ref->image.empty() || r.status != 0) return false;
  const std::string dump = run({"sfdisk", "--dump", ref->image}).output;
  ref->dump_file = b.folder + "/table.sfdisk";
  std::ofstream(ref->dump_file) << dump;
  ref->parts = kelvorn::bench::partitions_of(dump);
  return !ref->parts.empty();
}

bool one_size(const Bench& b, std::uint64_t size) {
  Reference ref;
  if (!reference_for(b, size, &ref)) return false;
  const unsigned long long gib = size / kGiB;
  for (Stick kind : {Stick::New, Stick::ToolsFormatted, Stick::OldData}) {
    StickFigures kelvorn, unchecked, tools;
    if (!one_run(b, ref, size, kind, Side::Kelvorn, &kelvorn) ||
        !one_run(b, ref, size, kind, Side::KelvornUnchecked, &unchecked) ||
        !one_run(b, ref, size, kind, Side::Tools, &tools)) {
      return false;
    }
    const StickFigures check = kelvorn.since(unchecked);
    std::printf("%llu GiB %s\n", gib, stick_name(kind));
    std::printf("  kelvorn           %s\n", figures_text(kelvorn).c_str());
    std::printf("  without the check %s\n", figures_text(unchecked).c_str());
    std::printf("  tools             %s\n", figures_text(tools).c_str());
    std::printf("  ratio %.2f (without the check %.2f); the check in the run: %.3f s, %lld requests\n",
                kelvorn.seconds() / tools.seconds(), unchecked.seconds() / tools.seconds(), check.seconds(),
                static_cast<long long>(kelvorn.requests()) - static_cast<long long>(unchecked.requests()));
    // The check's push-out reads and writes; the read-back's writes the zeros
    // the run owes. On old data the tools write those zeros too, so there its
    // share is what the run writes past the tools' bytes.
    const double check_push_out = push_out_seconds(b.costs, kelvorn::kCheckPushOut);
    const double past_tools = unchecked.bytes_written > tools.bytes_written
                                  ? static_cast<double>(unchecked.bytes_written - tools.bytes_written) : 0;
    const double read_back_push_out =
        std::min(static_cast<double>(kelvorn::kVerifyPushOut), kind == Stick::OldData ? past_tools : 1e30) /
        b.costs.write_bytes_per_second;
    const double push_outs = check_push_out + read_back_push_out;
    std::printf("  the cache push-outs: the check's %.3f s, the read-back's %.3f s more than the run writes anyway\n",
                check_push_out, read_back_push_out);
    std::printf("  less them: kelvorn %.3f s, ratio %.2f; the check %.3f s\n", kelvorn.seconds() - push_outs,
                (kelvorn.seconds() - push_outs) / tools.seconds(), check.seconds() - check_push_out);
  }
  StickFigures check;
  if (!one_run(b, ref, size, Stick::New, Side::Check, &check)) return false;
  std::printf("%llu GiB kelvorn-cli check on its own: %s (%llu requests)\n\n", gib, figures_text(check).c_str(),
              static_cast<unsigned long long>(check.requests()));
  std::filesystem::remove(ref.image);
  return true;
}

std::vector<std::uint64_t> sizes_of(const std::string& list) {
  std::vector<std::uint64_t> out;
  std::istringstream in(list);
  for (std::string gib; std::getline(in, gib, ',');) out.push_back(std::strtoull(gib.c_str(), nullptr, 10) * kGiB);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  Bench b;
  if (!kelvorn::bench::cli_bench_start(argc, argv, &b.cli, &b.folder)) return 1;
  if (::geteuid() != 0) {
    std::printf("skipped: the stick model needs root (loop devices, /dev/fuse)\n");
    return 0;
  }
  b.settings = b.folder + "/default-plan.ini";  // never written: the default plan
  const std::string presets = argc > 2 ? argv[2] : "both";
  const auto sizes = sizes_of(argc > 3 ? argv[3] : "1,4,8");
  if (argc > 4) b.trace_folder = argv[4];
  bool ok = true;
  for (const char* preset : {"usb2", "usb3"}) {
    if (presets != "both" && presets != preset) continue;
    kelvorn::test::stick_preset(preset, &b.costs);
    std::printf("== %s stick: writes %.0f MB/s, reads %.0f MB/s, %.0f ms per write that does not continue the last\n\n",
                preset, b.costs.write_bytes_per_second / 1e6, b.costs.read_bytes_per_second / 1e6,
                b.costs.seek_ns / 1e6);
    for (std::uint64_t size : sizes) ok = ok && one_size(b, size);
  }
  std::filesystem::remove_all(b.folder);
  return ok ? 0 : 1;
}
