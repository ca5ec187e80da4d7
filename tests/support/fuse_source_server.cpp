// SPDX-License-Identifier: GPL-3.0-or-later
// A source folder served by FUSE whose one bad file fails: MOUNTPOINT holds
// a.txt, b.bin (2 MiB) and c0.txt to c4.txt, each of bytes the test can
// compute (byte i of a file is its first letter plus i modulo 251). Reads of
// b.bin fail with EIO (`eio`) or are never answered (`hang`), or its open is
// never answered (`hang-open`); the other files read normally. Every entry
// has fixed times, so nothing of it looks new.
//
//   kelvorn-test-fuse-source MOUNTPOINT eio|hang|hang-open
#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool hang = false;
bool hang_open = false;

constexpr const char* kNames[] = {"a.txt", "b.bin", "c0.txt", "c1.txt", "c2.txt", "c3.txt", "c4.txt"};
constexpr const char* kBad = "b.bin";

std::uint64_t size_of(const char* name) { return std::strcmp(name, kBad) == 0 ? 2u << 20 : 1000; }

const char* entry(const char* path) {
  if (path[0] != '/') return nullptr;
  for (const char* name : kNames) {
    if (std::strcmp(path + 1, name) == 0) return name;
  }
  return nullptr;
}

int get_attributes(const char* path, struct stat* st, fuse_file_info*) {
  std::memset(st, 0, sizeof *st);
  st->st_mtime = st->st_ctime = st->st_atime = 978307200;  // 2001
  if (std::strcmp(path, "/") == 0) {
    st->st_mode = S_IFDIR | 0755;
    st->st_nlink = 2;
    return 0;
  }
  const char* name = entry(path);
  if (name == nullptr) return -ENOENT;
  st->st_mode = S_IFREG | 0644;
  st->st_nlink = 1;
  st->st_size = static_cast<off_t>(size_of(name));
  return 0;
}

int list(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags) {
  if (std::strcmp(path, "/") != 0) return -ENOENT;
  fill(buffer, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  fill(buffer, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  for (const char* name : kNames) fill(buffer, name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  return 0;
}

int open_file(const char* path, fuse_file_info* fi) {
  const char* name = entry(path);
  if (name == nullptr) return -ENOENT;
  if (hang_open && std::strcmp(name, kBad) == 0) {
    for (;;) pause();
  }
  fi->direct_io = 1;  // every read reaches the server
  return 0;
}

int read_file(const char* path, char* buffer, std::size_t size, off_t offset, fuse_file_info*) {
  const char* name = entry(path);
  if (name == nullptr) return -ENOENT;
  if (std::strcmp(name, kBad) == 0) {
    if (!hang) return -EIO;
    for (;;) pause();  // never answers; the test ends the server
  }
  const std::uint64_t total = size_of(name);
  const std::uint64_t start = static_cast<std::uint64_t>(offset);
  if (start >= total) return 0;
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, total - start));
  for (std::size_t i = 0; i < n; ++i) buffer[i] = static_cast<char>(name[0] + (start + i) % 251);
  return static_cast<int>(n);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 3 ? argv[2] : "";
  if (mode != "eio" && mode != "hang" && mode != "hang-open") {
    std::fprintf(stderr, "usage: %s MOUNTPOINT eio|hang|hang-open\n", argv[0]);
    return 2;
  }
  hang = mode == "hang";
  hang_open = mode == "hang-open";
  fuse_operations ops{};
  ops.getattr = get_attributes;
  ops.readdir = list;
  ops.open = open_file;
  ops.read = read_file;
  std::string self = argv[0];
  char* fuse_argv[] = {self.data(), const_cast<char*>("-f"), const_cast<char*>("-o"),
                       const_cast<char*>("fsname=kelvorn-test-source"), argv[1], nullptr};
  return fuse_main(5, fuse_argv, &ops, nullptr);
}
