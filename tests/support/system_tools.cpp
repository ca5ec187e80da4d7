// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/system_tools.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kelvorn::test {

// Runs external programs for tests and manages the temporary files, folders and loop devices they
// use. run_command forks, executes the program directly and gathers its output through one pipe;
// the udev wait and the loop device build on it. Failures to create a temporary file or folder
// throw, while a failed loop attach just leaves an empty device name.
CommandResult run_command(const std::vector<std::string>& argv) {
  CommandResult result;
  int pipe_fds[2];
  if (argv.empty() || pipe(pipe_fds) != 0) return result;
  pid_t pid = fork();
  if (pid < 0) {
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    return result;
  }
  if (pid == 0) {
    dup2(pipe_fds[1], STDOUT_FILENO);
    dup2(pipe_fds[1], STDERR_FILENO);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    int null_fd = open("/dev/null", O_RDONLY);
    if (null_fd >= 0) dup2(null_fd, STDIN_FILENO);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent, which would otherwise run or be flushed twice.
    _exit(127);
  }
  // The parent must drop its own write end, or the read loop would never see end of file.
  close(pipe_fds[1]);
  std::array<char, 4096> buffer;
  ssize_t n;
  while ((n = read(pipe_fds[0], buffer.data(), buffer.size())) > 0) result.output.append(buffer.data(), n);
  close(pipe_fds[0]);
  int status = 0;
  // Reaping comes after the pipe is drained: a child with more output than the pipe holds would
  // block in write and never exit.
  waitpid(pid, &status, 0);
  // A child ended by a signal has no exit code and counts as -1.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // 127 is the child's mark for a failed execvp, so a program that itself exits with 127 is
  // reported as not run too.
  if (result.exit_code == 127) result.exit_code = -1;
  return result;
}

bool have_tool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  dirs += ":/usr/sbin:/sbin";
  size_t start = 0;
  // With "/bin:/sbin", the colon at 4 ends the first folder and the next starts at 5; that one
  // ends at the string's size, 10, so start becomes 11 and the loop stops.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

void set_environment(const std::string& name, const std::string& value) {
  if (value.empty()) {
    unsetenv(name.c_str());
  } else {
    setenv(name.c_str(), value.c_str(), 1);
  }
}

bool is_root() { return geteuid() == 0; }

bool have_loop_devices() { return is_root() && access("/dev/loop-control", F_OK) == 0 && have_tool("losetup"); }

void settle_udev() {
  if (access("/run/udev/control", F_OK) == 0 && have_tool("udevadm")) {
    run_command({"udevadm", "settle", "--timeout=10"});
  }
}

bool mounted_at(const std::string& dir) {
  std::ifstream mountinfo("/proc/self/mountinfo");
  std::string line;
  while (std::getline(mountinfo, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, root, point;
    // The mount point is the fifth field of a mountinfo line.
    fields >> id >> parent >> device >> root >> point;
    if (point == dir) return true;
  }
  return false;
}

namespace {

std::string unique_temp_path(const std::string& hint) {
  std::string pattern = (std::filesystem::temp_directory_path() / ("kelvorn-" + hint + "-XXXXXX")).string();
  // mkstemp fills in the X's in place and creates the file, which keeps the name reserved after
  // the descriptor is closed.
  int fd = mkstemp(pattern.data());
  if (fd < 0) throw std::runtime_error("cannot create a temporary file");
  close(fd);
  return pattern;
}

}  // namespace

TempImage::TempImage(std::uint64_t size_bytes, const std::string& name_hint) : path_(unique_temp_path(name_hint)) {
  // Growing the empty file by truncate writes no data, so the image starts as one hole that reads
  // as zeros.
  if (truncate(path_.c_str(), static_cast<off_t>(size_bytes)) != 0) throw std::runtime_error("cannot size " + path_);
}

TempImage::~TempImage() { unlink(path_.c_str()); }

TempDir::TempDir(const std::string& name_hint) {
  std::string pattern = (std::filesystem::temp_directory_path() / ("kelvorn-" + name_hint + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

LoopDevice::LoopDevice(const std::string& image_path, std::uint32_t sector_size) {
  CommandResult r = run_command({"losetup", "--find", "--show", "--partscan", "--sector-size",
                                 std::to_string(sector_size), image_path});
  if (r.exit_code == 0) {
    // losetup --show prints the device's path and a newline, which is cut off here.
    device_ = r.output.substr(0, r.output.find('\n'));
  }
}

LoopDevice::~LoopDevice() {
  if (!device_.empty()) run_command({"losetup", "--detach", device_});
}

}  // namespace kelvorn::test
