// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/fuse_disk.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace kelvorn::test {

// Serves a counterfeit disk as a real block device: a child process offers the file "disk" on a
// FUSE mount, and a loop device is attached to that file. The constructor goes through the needs,
// the backing file, the server and the loop device in that order, and a step that fails leaves its
// reason in `unavailable_` and ends the setup. `server_` holds the child's pid while it runs;
// serving() clears it once the child has ended. The destructor takes things down in reverse.
FuseDisk::FuseDisk(std::uint64_t claimed, std::uint64_t real, CounterfeitKind kind, const FuseDiskOptions& options)
    : dir_("fusedisk"), backing_(dir_.path() + "/backing"), mount_(dir_.path() + "/mnt"), report_(dir_.path() + "/stick") {
  const std::string server = KELVORN_TEST_FUSE_DISK_SERVER;
  if (!is_root() || !have_loop_devices()) {
    unavailable_ = "needs root and loop devices";
  } else if (::access("/dev/fuse", R_OK | W_OK) != 0 || server.empty() || ::access(server.c_str(), X_OK) != 0) {
    unavailable_ = "needs /dev/fuse and the FUSE test server (libfuse3)";
  }
  if (!unavailable_.empty()) return;
  const int fd = ::open(backing_.c_str(), O_CREAT | O_RDWR | O_TRUNC, 0600);
  // Sets the size without writing data, so a large backing file starts out sparse.
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(real)) != 0) unavailable_ = "can't create the backing file";
  if (fd >= 0) ::close(fd);
  ::mkdir(mount_.c_str(), 0755);
  if (!unavailable_.empty()) return;

  const std::string claimed_text = std::to_string(claimed);
  std::vector<std::string> extra;
  if (options.vanish_after) extra.push_back("vanish-after=" + std::to_string(options.vanish_after));
  if (options.cache_bytes) extra.push_back("cache=" + std::to_string(options.cache_bytes));
  if (options.old_data) extra.push_back("old-data=1");
  if (!options.trace.empty()) extra.push_back("trace=" + options.trace);
  if (options.stick.on()) {
    const StickCosts& c = options.stick;
    extra.push_back("write-rate=" + std::to_string(static_cast<std::uint64_t>(c.write_bytes_per_second)));
    extra.push_back("read-rate=" + std::to_string(static_cast<std::uint64_t>(c.read_bytes_per_second)));
    // Whole microseconds only: 1500 ns is passed as 1.
    extra.push_back("request-us=" + std::to_string(c.request_ns / 1000));
    extra.push_back("seek-us=" + std::to_string(c.seek_ns / 1000));
    extra.push_back("sleep=" + std::to_string(options.sleep_permille));
    extra.push_back("report=" + report_);
  }
  server_ = fork();
  if (server_ == 0) {
    const int log = ::open((dir_.path() + "/server.log").c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    if (log >= 0) dup2(log, 1), dup2(log, 2);
    std::vector<const char*> argv = {server.c_str(), mount_.c_str(), claimed_text.c_str(), backing_.c_str(),
                                     kind == CounterfeitKind::Wrap ? "wrap" : "drop"};
    // The array holds pointers into these strings, so `extra` must not change or go away before
    // execv.
    for (const std::string& option : extra) argv.push_back(option.c_str());
    argv.push_back(nullptr);
    execv(server.c_str(), const_cast<char* const*>(argv.data()));
    // Reached only if execv failed. _exit skips the exit handlers and stdio buffers the child
    // copied from the test process.
    _exit(127);
  }
  // Waits until the file is served (a readiness wait, bounded).
  struct stat st {};
  // Up to 1000 waits of 10 ms, about ten seconds, cut short when the server ends. A size above
  // zero shows that the file is being served.
  for (int k = 0; k < 1000 && serving() && !(::stat((mount_ + "/disk").c_str(), &st) == 0 && st.st_size > 0); ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (st.st_size <= 0) {
    unavailable_ = "the FUSE test server did not start";
    return;
  }
  loop_ = std::make_unique<LoopDevice>(mount_ + "/disk", options.sector_size);
  if (loop_->device().empty()) unavailable_ = "no free loop device";
}

void FuseDisk::fail_all_io() {
  if (server_ > 0) kill(server_, SIGUSR1);
}

bool FuseDisk::serving() {
  if (server_ <= 0) return false;
  int status = 0;
  // This also reaps the ended child. Its pid may then be reused, so it is replaced by -1, which
  // keeps later kill and waitpid calls off an unrelated process.
  if (waitpid(server_, &status, WNOHANG) == server_) server_ = -1;
  return server_ > 0;
}

bool FuseDisk::ended_within(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (serving() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Asked once more, so a server that ended during the last sleep still counts.
  return !serving();
}

StickFigures FuseDisk::stick_figures() const {
  StickFigures figures;
  const int fd = ::open(report_.c_str(), O_RDONLY);
  if (fd < 0) return figures;
  // The report is the raw bytes of the struct, so server and test must agree on its layout. A
  // partial read gives default figures, as a missing report does.
  if (pread(fd, &figures, sizeof figures, 0) != static_cast<ssize_t>(sizeof figures)) figures = {};
  ::close(fd);
  return figures;
}

FuseDisk::~FuseDisk() {
  loop_.reset();  // detached first: it holds the served file open
  if (server_ > 0) {
    kill(server_, SIGTERM);  // the server unmounts and ends
    // Waits for the server to end, so its own unmount is over before the check below.
    waitpid(server_, nullptr, 0);
  }
  if (mounted_at(mount_)) run_command({"umount", mount_});  // left by a server that vanished
}

}  // namespace kelvorn::test
