// SPDX-License-Identifier: GPL-3.0-or-later
#include "content/source_reads.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "base/printable.h"

namespace kelvorn {

std::string source_unanswered(const std::string& path, std::chrono::milliseconds patience) {
  // Rounds up, so that a patience under a second does not read as 0: 1500 ms gives 2 seconds,
  // 15000 ms gives 15.
  const long long seconds = (patience.count() + 999) / 1000;
  return printable(path) + ": no answer from the file's file system within " + std::to_string(seconds) +
         (seconds == 1 ? " second" : " seconds");
}

// Shared by the caller and the thread, which keeps it alive while a read
// it was given up on has not returned.
struct SourceReads::State {
  std::mutex mutex;
  std::condition_variable changed;
  Read job;
  std::size_t length = 0;
  // The three flags and the job's fields change under the mutex, except on the path without a
  // thread, where nothing is shared.
  bool pending = false;  // a job waits for the thread
  bool done = false;     // the thread has answered the last job
  bool stop = false;
  long long bytes = 0;
  int error = 0;
  std::vector<std::uint8_t> buffer;
  std::thread thread;

  void serve() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      changed.wait(lock, [this] { return pending || stop; });
      // A pending job is served before a stop is obeyed; the thread ends only when none is left.
      if (!pending) return;
      Read read = std::move(job);
      pending = false;
      // The buffer only grows, and only here under the lock, before the job gets its pointer.
      if (buffer.size() < length) buffer.resize(length);
      std::uint8_t* into = buffer.data();
      const std::size_t n = length;
      // The job runs unlocked, so a caller whose patience ends can take the mutex again and
      // return.
      lock.unlock();
      int failure = 0;
      const long long got = read(into, n, &failure);
      lock.lock();
      bytes = got;
      error = failure;
      done = true;
      changed.notify_all();
    }
  }
};

SourceReads::~SourceReads() {
  if (!state_ || !state_->thread.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->stop = true;
  }
  state_->changed.notify_all();
  // Joining a thread caught in a read could block for good, so it is detached; its own shared_ptr
  // keeps the state alive until it returns. Otherwise it is idle and the join is short.
  if (given_up_) {
    state_->thread.detach();
  } else {
    state_->thread.join();
  }
}

SourceReads::Answer SourceReads::read(std::size_t length, Read read) {
  // Once given up, the thread may still be using the job and the buffer, so no further read is
  // queued.
  if (given_up_) return {};
  if (!state_) {
    state_ = std::make_shared<State>();
    try {
      state_->thread = std::thread([state = state_] { state->serve(); });
    } catch (const std::system_error&) {
      // No thread to be had: the reads on this one, unbounded.
    }
  }
  if (!state_->thread.joinable()) {
    if (state_->buffer.size() < length) state_->buffer.resize(length);
    int error = 0;
    const long long got = read(state_->buffer.data(), length, &error);
    return {true, got, error, state_->buffer.data()};
  }
  std::unique_lock<std::mutex> lock(state_->mutex);
  state_->job = std::move(read);
  state_->length = length;
  state_->pending = true;
  state_->done = false;
  state_->changed.notify_all();
  // The predicate guards against spurious wake-ups and counts an answer that arrives just as the
  // time ends.
  if (!state_->changed.wait_for(lock, patience_, [this] { return state_->done; })) {
    given_up_ = true;
    return {};
  }
  return {true, state_->bytes, state_->error, state_->buffer.data()};
}

}  // namespace kelvorn
