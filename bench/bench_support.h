// SPDX-License-Identifier: GPL-3.0-or-later
// What the benchmarks share: a host to run the format entries with, the time
// since a start, sparse image files and the bytes they hold on disk, child
// processes and loop devices over images.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "job/run_events.h"

namespace kelvorn::bench {

// Asks nothing, allows every disk, and prints each message to `out` after `prefix`.
class PrintingHost : public RunEvents {
 public:
  PrintingHost(std::FILE* out, const char* prefix) : out_(out), prefix_(prefix) {}
  void tell(const RunEvent& event) override {
    if (const auto* message = std::get_if<Message>(&event)) {
      std::fprintf(out_, "%smessage: %s\n", prefix_, message->text.c_str());
    }
  }
  bool fixed_disks_allowed() const override { return true; }

 private:
  std::FILE* out_;
  const char* prefix_;
};

inline double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The bytes the file's blocks take: a sparse image grows by what is written.
inline std::uint64_t allocated_bytes(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_blocks) * 512 : 0;
}

// A new sparse file of `size` bytes in the temp folder, named
// kelvorn-bench-<name>-XXXXXX. Empty, with nothing left behind, on failure.
inline std::string sparse_temp_image(const char* name, std::uint64_t size) {
  std::string path =
      (std::filesystem::temp_directory_path() / ("kelvorn-bench-" + std::string(name) + "-XXXXXX")).string();
  const int fd = ::mkstemp(path.data());
  if (fd < 0) return {};
  const bool ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
  ::close(fd);
  if (!ok) ::unlink(path.c_str());
  return ok ? path : std::string();
}

struct ChildRun {
  int status = -1;
  double seconds = 0;
  long peak_kib = 0;   // the child's peak resident memory
  std::string output;  // stdout
};

// Runs argv as a child process without a shell; stdout is captured, stderr dropped.
inline ChildRun run(const std::vector<std::string>& argv) {
  ChildRun result;
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return result;
  auto start = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipe_fds[1], STDOUT_FILENO);
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    ::close(pipe_fds[0]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  char buffer[4096];
  for (ssize_t got; (got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) result.output.append(buffer, got);
  ::close(pipe_fds[0]);
  int status = 0;
  struct rusage usage {};
  if (pid > 0 && ::wait4(pid, &status, 0, &usage) == pid) {
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.peak_kib = usage.ru_maxrss;
  }
  result.seconds = seconds_since(start);
  return result;
}

// The loop device losetup attaches over `image`, with its partitions scanned
// when `partscan`; empty when it could not.
inline std::string attach_loop(const std::string& image, bool partscan) {
  std::vector<std::string> argv = {"losetup", "--find", "--show"};
  if (partscan) argv.push_back("--partscan");
  argv.push_back(image);
  const ChildRun attach = run(argv);
  return attach.status == 0 ? attach.output.substr(0, attach.output.find('\n')) : std::string();
}

// Detaches a loop device attach_loop gave; nothing for an empty one.
inline void detach_loop(const std::string& device) {
  if (!device.empty()) run({"losetup", "--detach", device});
}

// The kelvorn-cli of the build the benchmark belongs to.
inline std::string default_cli() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (self.parent_path().parent_path() / "cli" / "kelvorn-cli").string();
}

// What a benchmark of kelvorn-cli starts with: the program (argv[1], or the
// build's own) and a fresh folder for its files in /var/tmp. False, after
// saying why, when either is missing.
inline bool cli_bench_start(int argc, char** argv, std::string* cli, std::string* folder) {
  *cli = argc > 1 ? argv[1] : default_cli();
  if (::access(cli->c_str(), X_OK) != 0) {
    std::fprintf(stderr, "kelvorn-cli not found at %s (build the kelvorn-cli target, or pass its path)\n",
                 cli->c_str());
    return false;
  }
  char folder_template[] = "/var/tmp/kelvorn-bench-XXXXXX";
  if (!::mkdtemp(folder_template)) return false;
  *folder = folder_template;
  return true;
}

}  // namespace kelvorn::bench
