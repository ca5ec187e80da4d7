// SPDX-License-Identifier: GPL-3.0-or-later
// What the opener does alike on every system: its wait for writes under way
// when the scan saw a file, and its hand-over of an opened file.
#include <algorithm>
#include <thread>

#include "content/source_file.h"

namespace kelvorn {
namespace {

constexpr std::chrono::nanoseconds kSettle = std::chrono::milliseconds(500);

}  // namespace

// Waits until the newest change time of the tree's files is kSettle old (at
// most kSettle): a write that was under way when the scan saw a file (its
// times are set as it begins) has then ended, and one begun later shows in
// the file's stamp.
void SourceOpener::settle() const {
  std::int64_t newest = 0;
  for (const SourceEntry& entry : tree_.entries) {
    if (entry.kind == SourceKind::File) newest = std::max(newest, entry.stamp.ctime_ns);
  }
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  const std::int64_t wait = newest + kSettle.count() - now;
  if (wait > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(std::min<std::int64_t>(wait, kSettle.count())));
}

bool SourceOpener::hand_over(const SourceEntry& entry, std::intptr_t handle, bool unchanged, SourceFile* file,
                             std::string* message) const {
  file->handle_ = handle;
  if (!unchanged) {
    *message = changed_while_copied(entry.path);
    file->close_file();
    return false;
  }
  file->stamp_ = entry.stamp;
  file->reads_ = reads_;
  return true;
}

}  // namespace kelvorn
