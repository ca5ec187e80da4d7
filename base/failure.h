// SPDX-License-Identifier: GPL-3.0-or-later
// Why something did not happen, as one value from the disk requests up to the
// front ends: what failed (the fixed text the user is shown first), the
// system's reason or the detail (shown on the next line), and the partition
// it concerns when there is one.
#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace kelvorn {

struct Failure {
  std::string what;       // "can't open device", "Size too big!"
  std::string reason;     // "/dev/sdb: Permission denied"; empty when the system gave none
  std::string partition;  // the partition as the user names it ("Partition 2 ext2 (KOLU1)"); empty for the disk

  Failure() = default;
  Failure(std::string what_failed, std::string why = {}, std::string about = {})
      : what(std::move(what_failed)), reason(std::move(why)), partition(std::move(about)) {}

  // The message as shown: `what`, and `reason` on its next line when there is one.
  std::string message() const { return reason.empty() ? what : what + "\n" + reason; }

  // This failure under the caller's own text: `what`, with this failure's
  // reason (a request's failure, which has only a reason).
  Failure under(std::string what_failed) const& { return Failure(std::move(what_failed), reason, partition); }

  // The same failure with a reason, where it had none yet.
  Failure because(std::string why) const& {
    Failure failure = *this;
    if (failure.reason.empty()) failure.reason = std::move(why);
    return failure;
  }
};

// An operation's answer: nothing on success, else its failure.
using Outcome = std::optional<Failure>;

// What a request to a disk or the system reports: no fixed text of its own,
// only what failed and why ("write at byte 4096 of /tmp/x.img: No space left
// on device"), which the caller puts under its own text (as the reason).
inline Failure system_failure(std::string reason) { return Failure(std::string(), std::move(reason)); }

// A value, or the failure that kept it from being made.
template <typename T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  // A value that converts to T (a device as a disk).
  template <typename U, typename = std::enable_if_t<!std::is_same_v<std::decay_t<U>, T> &&
                                                    !std::is_same_v<std::decay_t<U>, Failure> &&
                                                    std::is_convertible_v<U, T>>>
  Result(U&& value) : value_(T(std::forward<U>(value))) {}
  Result(Failure failure) : failure_(std::move(failure)) {}
  // A result whose value converts to this one's (a device as a disk).
  template <typename U, typename = std::enable_if_t<!std::is_same_v<U, T> && std::is_convertible_v<U, T>>>
  Result(Result<U> other) : failure_(other.outcome()) {
    if (other) value_.emplace(std::move(*other));
  }

  bool ok() const { return !failure_; }
  explicit operator bool() const { return ok(); }
  T& value() { return *value_; }
  const T& value() const { return *value_; }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  // The value, or `fallback` when there is none (a failure's reason is dropped).
  T value_or(T fallback) && { return value_ ? std::move(*value_) : std::move(fallback); }
  // The failure, for a result that is not ok().
  const Failure& failure() const { return *failure_; }
  // Nothing when there is a value, else the failure: the answer without it.
  const Outcome& outcome() const { return failure_; }

 private:
  std::optional<T> value_;
  Outcome failure_;
};

// Whether an operation succeeded: the answer as a flag.
inline bool ok(const Outcome& outcome) { return !outcome.has_value(); }

inline const Outcome& outcome_of(const Outcome& outcome) { return outcome; }
template <typename T>
const Outcome& outcome_of(const Result<T>& result) {
  return result.outcome();
}

}  // namespace kelvorn

// Passes a failure up: returns it from the calling function (which returns an
// Outcome or a Result) when `expression`, an Outcome or a Result, holds one.
#define KELVORN_TRY(expression)                                                        \
  do {                                                                                 \
    if (::kelvorn::Outcome kelvorn_failure_ = ::kelvorn::outcome_of(expression)) \
      return *std::move(kelvorn_failure_);                                   \
  } while (false)
