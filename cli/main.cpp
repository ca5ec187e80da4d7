// kelvorn-cli: the command-line front end.
#include <cstdio>
#include <iostream>
#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

#include "cli/cli.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  kelvorn::cli::Terminal terminal{std::cin, std::cout, std::cerr};
  terminal.interactive = isatty(fileno(stdin)) != 0;
  terminal.progress_bar = isatty(fileno(stderr)) != 0;
  return kelvorn::cli::run_cli(args, terminal);
}
