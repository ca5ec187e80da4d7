// kelvorn-cli: the command-line front end.
#include <sys/ioctl.h>
#include <unistd.h>

#include <iostream>

#include "cli/cli.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  kelvorn::cli::Terminal terminal{std::cin, std::cout, std::cerr};
  terminal.interactive = ::isatty(STDIN_FILENO) == 1;
  terminal.progress_bar = ::isatty(STDERR_FILENO) == 1;
  struct winsize size {};
  if (terminal.progress_bar && ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0) terminal.columns = size.ws_col;
  return kelvorn::cli::run_cli(args, terminal);
}
