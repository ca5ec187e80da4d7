// SPDX-License-Identifier: GPL-3.0-or-later
// Byte-granular transfers inside the partition, carried out as whole-sector
// transfers on the disk.
//
// A range is widened to sectors: it starts at the offset rounded down to a
// sector, and moves the head rounded up to a sector plus the length rounded up
// to a sector. When the head is not zero that is the covering run or one sector
// more; the spare sector is read and, for writes, written back unchanged. It is
// dropped only where it would reach past the end of the partition, so no
// transfer ever touches a byte outside the partition.
#include <cstring>
#include <memory>
#include <new>

#include "ext2/ext2_fs.h"

namespace kelvorn {
namespace {

struct SectorRun {
  std::uint64_t start = 0;  // sector-aligned, from the partition's first byte
  std::uint32_t head = 0;   // offset - start
  std::size_t size = 0;     // bytes moved
};

std::uint64_t round_up(std::uint64_t n, std::uint32_t unit) { return (n + unit - 1) / unit * unit; }

// The sectors that carry [offset, offset + length); false when the range is
// not inside the partition or the disk's sector size is unusable.
bool plan_run(const Ext2Fs& fs, std::uint64_t offset, std::uint32_t length, SectorRun* run) {
  const std::uint32_t sector = ext2_sector_size(fs);
  if (!fs.view || !valid_sector_size(sector)) return false;
  if (offset > fs.partition_length || length > fs.partition_length - offset) return false;
  run->start = offset & ~static_cast<std::uint64_t>(sector - 1);
  run->head = static_cast<std::uint32_t>(offset - run->start);
  std::uint64_t size = round_up(run->head, sector) + round_up(length, sector);
  if (run->start + size > fs.partition_length) size = round_up(run->head + std::uint64_t{length}, sector);
  run->size = static_cast<std::size_t>(size);
  return true;
}

std::unique_ptr<std::uint8_t[]> take_bounce(std::size_t size) {
  return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[size == 0 ? 1 : size]);
}

// Notes the request's answer as the context's last; true when it succeeded.
bool answered(Ext2Fs& fs, Outcome answer) {
  fs.last_request = std::move(answer);
  return !fs.last_request;
}

bool read_run(Ext2Fs& fs, const SectorRun& run, std::uint8_t* bounce) {
  if (!answered(fs, fs.view->seek(run.start))) return false;
  return answered(fs, fs.view->read(bounce, run.size));
}

bool write_run(Ext2Fs& fs, const SectorRun& run, const std::uint8_t* bounce) {
  if (!answered(fs, fs.view->seek(run.start))) return false;
  return answered(fs, fs.view->write(bounce, run.size));
}

}  // namespace

bool ext2_read(Ext2Fs& fs, std::uint64_t offset, std::uint32_t length, void* buffer) {
  fs.last_request.reset();
  SectorRun run;
  if (!plan_run(fs, offset, length, &run)) return false;
  auto bounce = take_bounce(run.size);
  if (!bounce || !read_run(fs, run, bounce.get())) return false;
  if (length != 0) std::memcpy(buffer, bounce.get() + run.head, length);
  return true;
}

bool ext2_write(Ext2Fs& fs, std::uint64_t offset, std::uint32_t length, const void* buffer) {
  fs.last_request.reset();
  SectorRun run;
  if (!plan_run(fs, offset, length, &run)) return false;
  auto bounce = take_bounce(run.size);
  if (!bounce) return false;
  const bool whole_sectors = run.head == 0 && run.size == length;
  if (!whole_sectors && !read_run(fs, run, bounce.get())) return false;
  if (length != 0) std::memcpy(bounce.get() + run.head, buffer, length);
  return write_run(fs, run, bounce.get());
}

int log2_floor(std::uint32_t n) {
  int log = 0;
  for (n >>= 1; n != 0; n >>= 1) ++log;
  return log;
}

}  // namespace kelvorn
