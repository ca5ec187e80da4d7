// SPDX-License-Identifier: GPL-3.0-or-later
// Whether an entry opened again is the one the scan saw.
#include "content/source_tree.h"

#include "base/printable.h"

namespace kelvorn {

bool source_unchanged(const SourceStamp& scanned, const SourceStamp& now, StampCheck check) {
  if (now.volume != scanned.volume || now.file_id != scanned.file_id || now.kind != scanned.kind) return false;
  if (check == StampCheck::Identity || scanned.kind == SourceKind::Directory) return true;
  return now.size == scanned.size && now.mtime_ns == scanned.mtime_ns && now.ctime_ns == scanned.ctime_ns;
}

std::string changed_while_copied(const std::string& path) { return printable(path) + ": changed while it was copied"; }

}  // namespace kelvorn
