// SPDX-License-Identifier: GPL-3.0-or-later
#include "exfat/exfat_directory.h"

#include <algorithm>
#include <cstring>

#include "base/utf8_text.h"
#include "exfat/exfat_checksums.h"
#include "exfat/exfat_records.h"

namespace kelvorn {

namespace {

// 1980-01-01 and 2107-12-31 23:59:58 UTC.
constexpr std::int64_t kFirstMoment = 315532800;
constexpr std::int64_t kLastMoment = 4354819198;

// The civil date of a day count since 1970-01-01 (proleptic Gregorian).
void civil_from_days(std::int64_t days, int* year, int* month, int* day) {
  // Day 0 becomes 719468: era 4, day 135080 of the era, year 369 of it and day 306 of that year.
  // This gives mp 10 and day 1, so January 1 of 369 + 1600 + 1 = 1970.
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t doe = days - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0, which puts the leap day at the year's end; January and February
  // are 10 and 11 and belong to the next civil year.
  const std::int64_t mp = (5 * doy + 2) / 153;
  *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *year = static_cast<int>(yoe + era * 400 + (*month <= 2 ? 1 : 0));
}

// Copies the record's memory as it stands, so Record must be trivially copyable and laid out
// exactly as on disk.
template <typename Record>
void append(const Record& record, std::vector<std::uint8_t>* out) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
  out->insert(out->end(), bytes, bytes + sizeof record);
}

std::uint16_t attributes_of(const SourceEntry& entry) {
  if (entry.kind == SourceKind::Directory) return kExfatDirectory;
  // One write bit of owner, group or others is enough: mode 0444 is read-only, 0644 is not.
  const bool writable = (entry.mode & 0222) != 0;
  return static_cast<std::uint16_t>(kExfatArchive | (writable ? 0 : kExfatReadOnly));
}

// The entry set of child `child`, its checksum set.
void append_set(const ExfatLayout& layout, std::size_t child, std::vector<std::uint8_t>* out) {
  const SourceEntry& entry = layout.tree->entries[child];
  // Size and extents come from the entry link_first names; name, times and attributes come from
  // the child itself.
  const SourceEntry& data = layout.tree->entries[entry.link_first];
  const ExfatName& name = layout.names[child];
  const std::size_t name_entries = (name.units.size() + kExfatNameUnitsPerEntry - 1) / kExfatNameUnitsPerEntry;
  // Kept as an offset because the appends below can reallocate the vector, which would leave a
  // pointer dangling.
  const std::size_t start = out->size();

  ExfatFileEntry file{};
  file.EntryType = kExfatTypeFile;
  // Counts the entries that follow this one: the Stream Extension entry and the name entries, so 1
  // + 2 = 3 for a 20-unit name.
  file.SecondaryCount = static_cast<std::uint8_t>(1 + name_entries);
  file.FileAttributes = attributes_of(entry);
  const ExfatTime created = exfat_time(entry.btime), modified = exfat_time(entry.mtime), accessed = exfat_time(entry.atime);
  file.CreateTimestamp = created.timestamp;
  file.Create10msIncrement = created.increment;
  file.LastModifiedTimestamp = modified.timestamp;
  file.LastModified10msIncrement = modified.increment;
  file.LastAccessedTimestamp = accessed.timestamp;
  file.CreateUtcOffset = file.LastModifiedUtcOffset = file.LastAccessedUtcOffset = kExfatUtc;
  append(file, out);

  ExfatStreamEntry stream{};
  stream.EntryType = kExfatTypeStream;
  stream.NameLength = static_cast<std::uint8_t>(name.units.size());
  stream.NameHash = exfat_name_hash(name.upcased);
  stream.FirstCluster = layout.first_cluster[child];
  if (entry.kind == SourceKind::Directory) {
    // Folders keep a FAT chain, as every reader expects of them.
    stream.GeneralSecondaryFlags = kExfatAllocationPossible;
    // A folder's length is its whole run, zero padding included, not just the entries in use.
    stream.DataLength = std::uint64_t{layout.clusters[child]} * layout.cluster_bytes;
    stream.ValidDataLength = stream.DataLength;
  } else {
    // A file with data is one contiguous run and can do without a FAT chain; an empty file has no
    // run to describe.
    stream.GeneralSecondaryFlags = data.size == 0 ? kExfatAllocationPossible
                                                  : kExfatAllocationPossible | kExfatNoFatChain;
    stream.DataLength = data.size;
    stream.ValidDataLength = exfat_valid_length(data);
  }
  append(stream, out);

  for (std::size_t k = 0; k < name_entries; ++k) {
    ExfatNameEntry part{};
    part.EntryType = kExfatTypeName;
    for (std::size_t u = 0; u < kExfatNameUnitsPerEntry; ++u) {
      const std::size_t at = k * kExfatNameUnitsPerEntry + u;
      // Units past the name's end are zero, and they count in the set's checksum.
      part.FileName[u] = at < name.units.size() ? static_cast<std::uint16_t>(name.units[at]) : 0;
    }
    append(part, out);
  }
  // Comes last because the sum covers the complete set; offset 2 is the field that
  // exfat_set_checksum skips.
  store_le16(out->data() + start + 2, exfat_set_checksum(out->data() + start, 2 + name_entries));
}

void append_children(const ExfatLayout& layout, std::size_t dir, std::vector<std::uint8_t>* out) {
  for (std::size_t child : layout.tree->entries[dir].children) {
    if (exfat_keeps(layout.tree->entries[child])) append_set(layout, child, out);
  }
}

// resize would also cut off entries, so `clusters` must come from a layout made with the same tree
// and names.
void pad_to_clusters(const ExfatLayout& layout, std::uint32_t clusters, std::vector<std::uint8_t>* out) {
  out->resize(std::uint64_t{clusters} * layout.cluster_bytes, 0);
}

}  // namespace

std::uint64_t exfat_valid_length(const SourceEntry& data) {
  std::uint64_t end = 0;
  // Taking the maximum lets extents come in any order. Extents at 0 and 8192, 4096 bytes each, in
  // a 20000-byte file give 12288; a file without extents gives 0.
  for (const SourceExtent& extent : data.extents) end = std::max(end, extent.offset + extent.length);
  return std::min(end, data.size);
}

ExfatTime exfat_time(std::int64_t seconds) {
  // Clamping first keeps the division and remainder below non-negative and the year offset within
  // its 7 bits, 0 to 127.
  seconds = std::clamp(seconds, kFirstMoment, kLastMoment);
  const std::int64_t days = seconds / 86400;
  const std::int64_t of_day = seconds % 86400;
  int year = 0, month = 0, day = 0;
  civil_from_days(days, &year, &month, &day);
  const auto second = static_cast<std::uint32_t>(of_day % 60);
  // Packed from the top: year since 1980, month, day, hour, minute, two-second steps. Midnight of
  // 1980-01-01 is 1 << 21 | 1 << 16 = 0x210000.
  const std::uint32_t stamp = static_cast<std::uint32_t>(year - 1980) << 25 | static_cast<std::uint32_t>(month) << 21 |
                              static_cast<std::uint32_t>(day) << 16 |
                              static_cast<std::uint32_t>(of_day / 3600) << 11 |
                              static_cast<std::uint32_t>(of_day / 60 % 60) << 5 | second / 2;
  // Second 59 is stored as step 29 here plus an increment of 100 units of 10 ms.
  return {stamp, static_cast<std::uint8_t>(second % 2 * 100)};
}

bool exfat_root_image(const ExfatLayout& layout, const std::string& label, std::uint32_t upcase_checksum,
                      std::vector<std::uint8_t>* out) {
  std::u16string units;
  // Checked before `out` is cleared, so a refused label leaves the caller's bytes as they were.
  if (!utf16_from_utf8(label, &units) || units.size() > kExfatLabelUnits) return false;
  out->clear();
  // Without a label the entry stays in its place but not in use: readers
  // that look for the label first find it there, none takes a label of no
  // characters from it.
  ExfatLabelEntry volume_label{};
  volume_label.EntryType = units.empty() ? kExfatTypeLabel & ~kExfatInUse : kExfatTypeLabel;
  volume_label.CharacterCount = static_cast<std::uint8_t>(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) volume_label.VolumeLabel[i] = static_cast<std::uint16_t>(units[i]);
  append(volume_label, out);
  // Label, bitmap and up-case table are the entries that kRootOwnEntries counts; one more added
  // here must be counted there too, or the final resize could drop entries.
  ExfatBitmapEntry bitmap{};
  bitmap.EntryType = kExfatTypeBitmap;
  bitmap.FirstCluster = layout.bitmap_cluster;
  bitmap.DataLength = layout.bitmap_bytes;
  append(bitmap, out);
  ExfatUpcaseEntry upcase{};
  upcase.EntryType = kExfatTypeUpcase;
  upcase.TableChecksum = upcase_checksum;
  upcase.FirstCluster = layout.upcase_cluster;
  upcase.DataLength = layout.upcase_bytes;
  append(upcase, out);
  if (layout.tree) append_children(layout, 0, out);
  pad_to_clusters(layout, layout.root_clusters, out);
  return true;
}

std::vector<std::uint8_t> exfat_folder_image(const ExfatLayout& layout, std::size_t dir) {
  std::vector<std::uint8_t> out;
  append_children(layout, dir, &out);
  // An empty folder becomes a cluster of zeros, which exFAT reads as the end of the directory.
  pad_to_clusters(layout, layout.clusters[dir], &out);
  return out;
}

}  // namespace kelvorn
