// kelvorn-cli: the command-line front end.
#include <unistd.h>

#include <iostream>

#include "cli/cli.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  kelvorn::cli::Terminal terminal{std::cin, std::cout, std::cerr};
  terminal.interactive = ::isatty(STDIN_FILENO) == 1;
  terminal.progress_bar = ::isatty(STDERR_FILENO) == 1;
  return kelvorn::cli::run_cli(args, terminal);
}
