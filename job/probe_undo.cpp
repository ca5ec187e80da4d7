// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/probe_undo.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "job/capacity_probe.h"
#include "base/le.h"

namespace kelvorn {

namespace {

// Saves the original contents of a capacity check's probe blocks in a file and restores them after
// a check that was stopped. keep_probe_originals writes a header and one record per block, and
// must succeed before the first marker goes to the disk; drop_probe_originals removes the file
// once the blocks are back. put_back_left_probes reads such a file, looks for a marker of its run
// on the disk, and writes the originals back only when it finds one. While restoring fails, the
// file stays, so that a later call can try again.
constexpr char kUndoMagic[8] = {'K', 'V', 'U', 'N', 'D', 'O', '1', 0};
constexpr std::uint32_t kMostBlocks = 4096;
// Together the two limits keep a damaged header from asking for more than 4096 blocks of 64 KiB,
// 256 MiB in all.
constexpr std::uint32_t kLargestBlock = 1u << 16;

// The head of an undo file; `count` records of an Le64 offset and `block`
// bytes follow.
struct UndoHeader {
  char magic[8];
  Le64 run_id;
  Le32 block;
  Le32 count;
};
// The header is written and read as raw bytes, so padding or a changed field would break the
// format: 8 + 8 + 4 + 4 = 24.
static_assert(sizeof(UndoHeader) == 24);

std::uint64_t name_hash(const std::string& text) {
  std::uint64_t hash = 0xcbf29ce484222325ull;  // FNV-1a
  for (unsigned char c : text) hash = (hash ^ c) * 0x100000001b3ull;
  return hash;
}

// fflush hands the stdio buffer to the system first; syncing alone would miss bytes still held in
// it.
bool put_on_medium(std::FILE* file) {
  if (std::fflush(file) != 0) return false;
#ifdef _WIN32
  return _commit(_fileno(file)) == 0;
#else
  return ::fsync(fileno(file)) == 0;
#endif
}

// False for a missing file, a foreign or out-of-range header, or a record cut short. `out` may
// then be partly filled and must not be used.
bool read_originals(const std::string& path, ProbeOriginals* out) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  UndoHeader header{};
  bool ok = std::fread(&header, sizeof header, 1, file) == 1 &&
            std::memcmp(header.magic, kUndoMagic, sizeof kUndoMagic) == 0 && header.block != 0 &&
            header.block <= kLargestBlock && header.count <= kMostBlocks;
  if (ok) {
    out->run_id = header.run_id;
    out->block = header.block;
    out->offsets.resize(header.count);
    out->blocks.assign(header.count, std::vector<std::uint8_t>(header.block));
  }
  for (std::uint32_t k = 0; ok && k < out->offsets.size(); ++k) {
    Le64 offset;
    ok = std::fread(&offset, sizeof offset, 1, file) == 1 && std::fread(out->blocks[k].data(), out->block, 1, file) == 1;
    out->offsets[k] = offset;
  }
  std::fclose(file);
  return ok;
}

// Whether any probe block of the stopped check still holds one of its
// markers; the read's failure when a block cannot be read.
Result<bool> holds_a_marker(DiskDevice& device, const ProbeOriginals& left) {
  std::vector<std::uint8_t> now(left.block);
  for (std::uint64_t offset : left.offsets) {
    KELVORN_TRY(device.read_uncached(offset, now.data(), now.size()));
    std::uint64_t other = 0;
    if (read_probe_marker(now.data(), now.size(), offset, left.run_id, &other) != ProbeReading::Lost) return true;
  }
  return false;
}

// An empty string means success to the callers of put_block, so a failure without a reason gets a
// text here.
std::string device_reason(const std::string& why) { return why.empty() ? "a request to the disk failed" : why; }

// Writes `length` bytes at `offset`; the reason when that fails or moves less.
std::string put_block(DiskDevice& device, std::uint64_t offset, const void* bytes, std::size_t length) {
  if (Outcome failed = device.seek(offset)) return device_reason(failed->reason);
  const Result<Moved> moved = device.write(bytes, length);
  if (!moved) return device_reason(moved.failure().reason);
  return moved->bytes == length ? std::string() : device_reason(moved->stopped);
}

}  // namespace

std::string probe_undo_path(const std::string& folder, const DiskDevice& device, std::uint64_t size) {
  if (folder.empty()) return {};
  char name[48];
  // Hashing identity and size gives a name of fixed length, free of characters a path could not
  // hold; 27 characters and the final zero fit the buffer.
  std::snprintf(name, sizeof name, "check-%016llx.undo",
                static_cast<unsigned long long>(name_hash(device.identity() + "\n" + std::to_string(size))));
  return (std::filesystem::path(folder) / name).string();
}

std::string keep_probe_originals(const std::string& path, const ProbeOriginals& originals) {
  if (path.empty()) return {};
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    std::filesystem::create_directories(folder, error);
    if (error) return error.message();
    // Reached only for a folder made just now; the permissions of an existing one stay as they
    // are.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return std::strerror(errno);
  UndoHeader header{};
  std::memcpy(header.magic, kUndoMagic, sizeof kUndoMagic);
  header.run_id = originals.run_id;
  header.block = originals.block;
  header.count = static_cast<std::uint32_t>(originals.offsets.size());
  bool ok = std::fwrite(&header, sizeof header, 1, file) == 1;
  for (std::size_t k = 0; ok && k < originals.offsets.size(); ++k) {
    const Le64 offset = originals.offsets[k];
    ok = std::fwrite(&offset, sizeof offset, 1, file) == 1 &&
         std::fwrite(originals.blocks[k].data(), originals.block, 1, file) == 1;
  }
  ok = ok && put_on_medium(file);
  // Saved at once, since fclose and remove may overwrite errno.
  const int reason = errno;
  // fclose stands first so that the file is closed even when a write has already failed.
  ok = std::fclose(file) == 0 && ok;
  if (ok) return {};
  std::remove(path.c_str());
  return std::strerror(reason ? reason : EIO);
}

void drop_probe_originals(const std::string& path) {
  if (!path.empty()) std::remove(path.c_str());
}

LeftProbes put_back_left_probes(DiskDevice& device, const std::string& path) {
  LeftProbes result;
  ProbeOriginals left;
  if (path.empty() || !read_originals(path, &left)) {
    if (!path.empty()) drop_probe_originals(path);  // none there, or cut short before its put_on_medium
    return result;
  }
  const Result<bool> marked = holds_a_marker(device, left);
  if (!marked) {
    result.failure = device_reason(marked.failure().reason);
    return result;
  }
  // Without a marker, the blocks may hold newer data, which the originals would overwrite.
  if (!*marked) {
    drop_probe_originals(path);
    return result;
  }
  // The test comes before the decrement, so three blocks are written as 2, 1, 0 and the unsigned
  // index never wraps inside the loop. When block 1 fails, put_back is 1.
  for (std::size_t k = left.offsets.size(); k-- > 0;) {
    result.failure = put_block(device, left.offsets[k], left.blocks[k].data(), left.block);
    if (!result.failure.empty()) return result;
    ++result.put_back;
  }
  // The file may go only after the flush succeeds; until then it is the copy to restore from.
  if (Outcome failed = device.flush()) {
    result.failure = device_reason(failed->reason);
    return result;
  }
  drop_probe_originals(path);
  return result;
}

}  // namespace kelvorn
