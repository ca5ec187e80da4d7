// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/safety/cli_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace kelvorn::test {

// Starts a program as a child process, collects its output and exit status, and finds which
// process holds a file's lock. The constructor forks with both output streams on a temporary file;
// a gated child blocks in read() until end of file, then executes the program. wait() reaps the
// child and only then loads the file, so output() is empty before that. If the fork fails, pid_
// stays negative, ended() is true and wait() returns -1.
CliProcess::CliProcess(const std::vector<std::string>& args, int gate) {
  char name[] = "/tmp/kelvorn-cli-outXXXXXX";
  int out = mkstemp(name);
  if (out < 0) return;
  output_file_ = name;
  pid_ = fork();
  if (pid_ != 0) {
    close(out);
    return;
  }
  dup2(out, STDOUT_FILENO);
  dup2(out, STDERR_FILENO);
  int null_fd = ::open("/dev/null", O_RDONLY);
  if (null_fd >= 0) dup2(null_fd, STDIN_FILENO);
  // Nothing of the test's stays open in the run, in particular not the gate's
  // write end, which would keep the gate shut.
  if (gate >= 3) close_range(3, gate - 1, 0);
  close_range(gate >= 3 ? gate + 1 : 3, ~0u, 0);
  if (gate >= 0) {
    char byte;
    while (read(gate, &byte, 1) != 0 && errno == EINTR) {
    }
  }
  std::vector<char*> argv{const_cast<char*>(KELVORN_CLI_PROGRAM)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

// A child not waited for is killed and reaped here, so a test that stops early leaves no process
// behind.
CliProcess::~CliProcess() {
  if (pid_ > 0 && status_ == -1) {
    kill_now();
    wait();
  }
  if (!output_file_.empty()) std::remove(output_file_.c_str());
}

bool CliProcess::ended() const {
  if (pid_ <= 0) return true;
  siginfo_t info{};
  // WNOWAIT leaves the child to be reaped by wait(). With WNOHANG the call also succeeds while the
  // child runs, but si_pid is then 0.
  return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_;
}

void CliProcess::pause(bool paused) {
  if (pid_ > 0) ::kill(pid_, paused ? SIGSTOP : SIGCONT);
}

pid_t lock_holder(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return -1;
  char id[64];  // as /proc/locks writes it: major:minor in hex, the inode in decimal
  std::snprintf(id, sizeof id, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, pid, file;
    if (!(fields >> number >> kind >> mode >> access >> pid >> file)) continue;
    // A process still waiting for the lock is listed with "->" in the second field, so it is not
    // taken for the holder.
    if (kind == "FLOCK" && access == "WRITE" && file == id) return static_cast<pid_t>(std::stol(pid));
  }
  return -1;
}

void CliProcess::kill_now() {
  if (pid_ > 0) ::kill(pid_, SIGKILL);
}

int CliProcess::wait() {
  if (pid_ <= 0) return status_;  // never started, or waited for already
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = 0;
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  output_ = output_so_far();
  return status_;
}

std::string CliProcess::output_so_far() const {
  std::stringstream text;
  text << std::ifstream(output_file_).rdbuf();
  return text.str();
}

StartGate::StartGate() {
  if (pipe2(fds_, O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
}

StartGate::~StartGate() {
  // Releases children still blocked on the gate.
  open();
  if (fds_[0] >= 0) close(fds_[0]);
}

void StartGate::open() {
  if (fds_[1] >= 0) close(fds_[1]);
  // Makes a second open() do nothing, so the destructor can call it again.
  fds_[1] = -1;
}

}  // namespace kelvorn::test
