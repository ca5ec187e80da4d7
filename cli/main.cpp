// SPDX-License-Identifier: GPL-3.0-or-later
// kelvorn-cli: the command-line front end.
#include <cstdio>
#include <cstdlib>
#include <iostream>

#ifdef _WIN32
#include <io.h>
#else
#include <malloc.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include "cli/cli.h"

int main(int argc, char** argv) {
#ifndef _WIN32
  // The formatters' large buffers (each ext2 bitmap, a FAT image) come and go
  // once per partition and once more for its check: kept in the heap, their
  // memory is cleared again instead of being handed back to the system and
  // faulted in anew, page by page.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
#endif
  std::vector<std::string> args(argv + 1, argv + argc);
  kelvorn::cli::Terminal terminal{std::cin, std::cout, std::cerr};
  terminal.interactive = isatty(fileno(stdin)) != 0;
  terminal.progress_bar = isatty(fileno(stderr)) != 0;
  terminal.context = kelvorn::read_run_context(std::getenv);
  // Root and image mode: the disks directly; anyone else: through udisks2.
  const kelvorn::FrontEndDiskAccess access(terminal.context);
  terminal.disks = access.disks();
  terminal.disk_access = access.access();
#ifndef _WIN32
  struct winsize size {};
  if (terminal.progress_bar && ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0) terminal.columns = size.ws_col;
#endif
  return kelvorn::cli::run_cli(args, terminal);
}
