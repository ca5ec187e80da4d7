// SPDX-License-Identifier: GPL-3.0-or-later
// kelvorn-cli as a separate process, as a user or a script starts it: several
// at once on one disk, or killed midway; and a digest of a disk's bytes that
// proves nothing was written.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kelvorn::test {

// A started kelvorn-cli; its stdout and stderr go to one file, read by wait().
class CliProcess {
 public:
  // Starts kelvorn-cli with `args`. With a `gate` (the read end of a pipe) the
  // process waits, before it runs the program, until the pipe's write end is
  // closed, so that processes started one by one begin together.
  explicit CliProcess(const std::vector<std::string>& args, int gate = -1);
  ~CliProcess();
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  void kill_now();
  // Stops (SIGSTOP) or resumes (SIGCONT) the process.
  void pause(bool paused);
  pid_t pid() const { return pid_; }
  // Whether the process has ended (it is not reaped: wait() still tells how).
  bool ended() const;
  // Waits for the end: the exit status, or -1 when a signal ended it.
  int wait();
  // What the process has written so far, while it still runs.
  std::string output_so_far() const;
  const std::string& output() const { return output_; }

 private:
  pid_t pid_ = -1;
  std::string output_file_;
  std::string output_;
  int status_ = -1;
};

// A pipe whose read end gates CliProcesses; open() releases them all.
class StartGate {
 public:
  StartGate();
  ~StartGate();
  int gate() const { return fds_[0]; }
  void open();

 private:
  int fds_[2] = {-1, -1};
};

// The process holding a BSD lock (flock) on the file or device at `path`, or
// -1 when none does (from /proc/locks).
pid_t lock_holder(const std::string& path);


}  // namespace kelvorn::test
