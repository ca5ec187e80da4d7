// SPDX-License-Identifier: GPL-3.0-or-later
// Fills partitions from a folder through kelvorn-cli (the real program, run as
// a child process): a 1 GiB tree (10,000 small files in 100 folders and three
// large files) into the FAT32 and the first ext2 partition of the default plan
// on a sparse 16 GiB image, against the same work done by sfdisk (the same
// table), mkfs.fat + mcopy -s and mke2fs -d (mke2fs alone for the other two
// partitions). Prints both wall times and their ratio. As root, also the write
// rate on a loop device against dd writing the tree's bytes there. Last, a
// batch of one and of two images with the tree out of the page cache: the
// bytes read from storage show whether each file is read once per batch.
//
//   bench_cli_content [path/to/kelvorn-cli] [rounds]
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace {

using kelvorn::bench::ChildRun;
using kelvorn::bench::run;

constexpr std::uint64_t kImageSize = 16ull << 30;
constexpr int kSmallFiles = 10000;
constexpr int kFolders = 100;
constexpr std::uint64_t kLargeFile = 230ull << 20;

// Writes the tree; returns its bytes.
std::uint64_t make_tree(const std::string& root) {
  std::vector<char> data(kLargeFile);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 2654435761u) >> 13);
  std::uint64_t total = 0;
  for (int k = 0; k < kSmallFiles; ++k) {
    const std::string dir = root + "/folder" + std::to_string(k % kFolders);
    std::filesystem::create_directories(dir);
    const std::size_t size = 1024 + (static_cast<std::size_t>(k) * 7919) % (60 * 1024);
    std::ofstream(dir + "/file " + std::to_string(k) + ".dat", std::ios::binary).write(data.data() + k, size);
    total += size;
  }
  for (int k = 0; k < 3; ++k) {
    std::ofstream(root + "/large" + std::to_string(k) + ".bin", std::ios::binary).write(data.data(), kLargeFile);
    total += kLargeFile;
  }
  return total;
}

struct Partition {
  std::uint64_t start = 0, size = 0;  // sectors
};

std::vector<Partition> partitions_of(const std::string& dump) {
  std::vector<Partition> parts;
  for (std::size_t at = dump.find("start="); at != std::string::npos; at = dump.find("start=", at + 1)) {
    Partition p;
    p.start = std::stoull(dump.substr(at + 6));
    p.size = std::stoull(dump.substr(dump.find("size=", at) + 5));
    parts.push_back(p);
  }
  return parts;
}

// The standard tools doing what one kelvorn-cli call does; false when one fails.
bool standard_tools(const std::string& image, const std::string& dump, const std::string& tree) {
  if (run({"sh", "-c", "printf '%s' \"$1\" | sfdisk --quiet \"$2\"", "sh", dump, image}).status != 0) return false;
  std::vector<Partition> parts = partitions_of(dump);
  std::vector<Partition> data;
  for (const Partition& p : parts) {
    if (p.size > 2) data.push_back(p);  // not the extended partition's entry
  }
  if (data.size() < 4) return false;
  const std::string fat_start = std::to_string(data[0].start);
  const std::string fat_kib = std::to_string(data[0].size / 2);
  if (run({"mkfs.fat", "-F", "32", "-n", "SWAP", "--offset=" + fat_start, image, fat_kib}).status != 0) return false;
  const std::string at = image + "@@" + std::to_string(data[0].start * 512);
  if (run({"sh", "-c", "mcopy -s -i \"$1\" \"$2\"/* ::/", "sh", at, tree}).status != 0) return false;
  for (std::size_t k = 1; k < 4; ++k) {
    std::vector<std::string> args = {"mke2fs", "-q", "-F", "-t", "ext2", "-E",
                                     "offset=" + std::to_string(data[k].start * 512)};
    if (k == 1) args.insert(args.end(), {"-d", tree});
    args.insert(args.end(), {image, std::to_string(data[k].size / 2) + "k"});
    if (run(args).status != 0) return false;
  }
  return true;
}

void loop_rate(const std::string& cli, const std::string& settings, const std::string& tree, std::uint64_t bytes) {
  if (::geteuid() != 0) {
    std::printf("loop device: skipped (needs root)\n");
    return;
  }
  const std::string image = kelvorn::bench::sparse_temp_image("content", kImageSize);
  const std::string device = kelvorn::bench::attach_loop(image, false);
  if (!device.empty()) {
    const ChildRun ours = run({cli, "format", "--device", device, "--all", "--yes", "--settings", settings,
                               "--content", "1=" + tree, "--content", "2=" + tree});
    const std::string count = std::to_string(bytes / (4 << 20));
    const ChildRun dd = run({"dd", "if=/dev/zero", "of=" + device, "bs=4M", "count=" + count, "conv=fsync"});
    std::printf("loop device: kelvorn-cli %.2f s (%.0f MB/s of file bytes, twice: FAT32 and ext2, status %d), "
                "dd of the same bytes once %.2f s (%.0f MB/s)\n",
                ours.seconds, 2.0 * bytes / 1e6 / ours.seconds, ours.status, dd.seconds,
                static_cast<double>(bytes) / 1e6 / dd.seconds);
    kelvorn::bench::detach_loop(device);
  } else {
    std::printf("loop device: skipped (losetup failed)\n");
  }
  std::filesystem::remove(image);
}

// Drops the tree's pages from the page cache, so that the next run reads it from storage.
void evict_from_cache(const std::string& tree) {
  ::sync();
  for (const auto& entry : std::filesystem::recursive_directory_iterator(tree)) {
    if (!entry.is_regular_file()) continue;
    const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
}

// Bytes the ended child processes have read from storage so far.
double children_read_bytes() {
  struct rusage usage {};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_inblock) * 512;
}

void batch_reads(const std::string& cli, const std::string& settings, const std::string& tree) {
  for (int disks = 1; disks <= 2; ++disks) {
    std::vector<std::string> args = {cli, "format"};
    std::vector<std::string> images;
    for (int k = 0; k < disks; ++k) {
      images.push_back(kelvorn::bench::sparse_temp_image("content", kImageSize));
      args.insert(args.end(), {"--image", images.back()});
    }
    args.insert(args.end(), {"--yes", "--settings", settings, "--content", "1=" + tree, "--content", "2=" + tree});
    evict_from_cache(tree);
    const double before = children_read_bytes();
    const ChildRun ours = run(args);
    std::printf("batch of %d image(s), tree not in the page cache: kelvorn-cli %.2f s, %.2f GiB read from storage "
                "(status %d)\n",
                disks, ours.seconds, (children_read_bytes() - before) / (1 << 30), ours.status);
    for (const std::string& image : images) std::filesystem::remove(image);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string cli, folder;
  if (!kelvorn::bench::cli_bench_start(argc, argv, &cli, &folder)) return 1;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 2;
  const std::string settings = folder + "/default-plan.ini";  // never written: the default plan
  const std::string tree = folder + "/tree";
  const std::uint64_t bytes = make_tree(tree);
  std::printf("tree: %d small files, 3 large, %.2f GiB; default plan on a sparse 16 GiB image, files into "
              "partitions 1 (FAT32) and 2 (ext2)\n",
              kSmallFiles, static_cast<double>(bytes) / (1 << 30));
  int failures = 0;
  for (int round = 1; round <= rounds; ++round) {
    const std::string ours_image = kelvorn::bench::sparse_temp_image("content", kImageSize);
    const ChildRun ours = run({cli, "format", "--image", ours_image, "--yes", "--settings", settings, "--content",
                               "1=" + tree, "--content", "2=" + tree});
    const ChildRun dump = run({"sfdisk", "--dump", ours_image});
    std::filesystem::remove(ours_image);
    const std::string theirs_image = kelvorn::bench::sparse_temp_image("content", kImageSize);
    const auto start = std::chrono::steady_clock::now();
    const bool theirs_ok = standard_tools(theirs_image, dump.output, tree);
    const double theirs = kelvorn::bench::seconds_since(start);
    std::filesystem::remove(theirs_image);
    failures += ours.status != 0 || !theirs_ok;
    std::printf("round %d: kelvorn-cli %.2f s (peak %ld KiB, status %d); sfdisk + mkfs.fat + mcopy -s + mke2fs -d "
                "%.2f s (%s); ratio %.2f\n",
                round, ours.seconds, ours.peak_kib, ours.status, theirs, theirs_ok ? "ok" : "failed",
                ours.seconds / theirs);
  }
  loop_rate(cli, settings, tree, bytes);
  batch_reads(cli, settings, tree);
  std::filesystem::remove_all(folder);
  return failures == 0 ? 0 : 1;
}
