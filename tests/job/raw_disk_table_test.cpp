// SPDX-License-Identifier: GPL-3.0-or-later
// The raw-disk layer's requests, recorded at the seam in front of
// DeviceIoControl while the real format job writes a table: the request codes,
// the exact bytes of CREATE_DISK and of the drive layout, the volumes locked
// when the disk is taken and dismounted before the table, and every failure
// with its message.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "disk/partition_table.h"
#include "job/format_job.h"
#include "os/disk_namespace.h"
#include "table/drive_layout.h"
#include "table/raw_disk_table.h"
#include "base/uuid.h"
#include "tests/support/byte_digest.h"
#include "tests/support/memory_device.h"
#include "tests/support/partitioned_disk.h"
#include "tests/support/recorded_tables.h"
#include "tests/support/recording_host.h"

namespace kelvorn {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One recorded call. `in` is a copy taken at the call, so it can be compared after the sender's
// buffer is gone; opens and closes leave it empty.
struct Request {
  std::string what;  // "open V", "close V", or the request's name and its handle
  Bytes in;
};

// The recorder looks codes up with at(), so a code that is not listed here throws
// std::out_of_range instead of being logged without a name.
const std::map<std::uint32_t, std::string>& request_names() {
  static const std::map<std::uint32_t, std::string> names = {
      {kIoctlDiskGetDriveGeometryEx, "GET_DRIVE_GEOMETRY_EX"},
      {kIoctlDiskCreateDisk, "CREATE_DISK"},
      {kIoctlDiskSetDriveLayoutEx, "SET_DRIVE_LAYOUT_EX"},
      {kIoctlDiskUpdateProperties, "UPDATE_PROPERTIES"},
      {kIoctlVolumeGetVolumeDiskExtents, "GET_VOLUME_DISK_EXTENTS"},
      {kFsctlLockVolume, "LOCK_VOLUME"},
      {kFsctlDismountVolume, "DISMOUNT_VOLUME"}};
  return names;
}

// A system of volumes, each with the disks it lies on; records every call and
// fails the request named in `fail`.
class RecordingControl : public DiskControl {
 public:
  // Being a std::map, it also fixes the order in which volume_paths() lists the volumes: sorted by
  // path, whatever order a test writes them in.
  std::map<std::string, std::vector<std::uint32_t>> volumes;  // path -> disk numbers of its extents
  // Compared with the whole recorded name, so each request of that name fails, not just the first.
  // Opens and closes are not checked against it.
  std::string fail;                                            // "LOCK_VOLUME V1", "CREATE_DISK disk", ...
  std::vector<Request> requests;
  // Successful opens minus closes; 0 at the end of a run means that every volume was let go. The
  // disk's own handle is not counted, as disk_handle() opens nothing.
  int open_handles = 0;

  // The disk takes its handle from the same table as the volumes, which is how its requests come
  // to be logged with the name "disk".
  NativeHandle disk_handle() { return handle_for("disk"); }

  bool control(NativeHandle handle, std::uint32_t code, const void* in, std::uint32_t in_size, void* out,
               std::uint32_t out_size, std::uint32_t* returned) override {
    std::string what = request_names().at(code) + " " + name_of(handle);
    auto bytes = static_cast<const std::uint8_t*>(in);
    // Logged before the request can fail, so a test finds the failing request itself in names()
    // and can check what follows it.
    requests.push_back({what, Bytes(bytes, bytes + in_size)});
    *returned = 0;
    if (what == fail) return false;
    // The extents query is the one request with an answer to fill in; the others succeed with
    // `returned` left at 0.
    if (code == kIoctlVolumeGetVolumeDiskExtents) return answer_extents(name_of(handle), out, out_size, returned);
    return true;
  }
  // An attempt is logged even when no such volume exists; it then returns null and does not count
  // as open, so the caller has nothing to close.
  NativeHandle open_volume(const std::string& path, bool for_writing) override {
    requests.push_back({std::string("open ") + path + (for_writing ? " rw" : " r"), {}});
    if (!volumes.count(path)) return nullptr;
    ++open_handles;
    return handle_for(path);
  }
  void close(NativeHandle handle) override {
    requests.push_back({"close " + name_of(handle), {}});
    --open_handles;
  }
  std::vector<std::string> volume_paths() override {
    std::vector<std::string> paths;
    for (const auto& [path, disks] : volumes) paths.push_back(path);
    return paths;
  }

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const Request& r : requests) out.push_back(r.what);
    return out;
  }
  // Gives the first request of that name only. An empty result can mean that the request carried
  // no input or that it was never sent, so a test that expects empty must prove the sending some
  // other way.
  Bytes input_of(const std::string& what) const {
    for (const Request& r : requests) {
      if (r.what == what) return r.in;
    }
    return {};
  }

 private:
  // Builds the answer by hand: a 4-byte count, 4 bytes of padding, then 24 bytes for each extent,
  // beginning with its disk number. One disk needs 8 + 24 = 32 bytes, two need 56.
  bool answer_extents(const std::string& path, void* out, std::uint32_t out_size, std::uint32_t* returned) {
    const std::vector<std::uint32_t>& disks = volumes.at(path);
    std::uint32_t needed = 8 + 24 * static_cast<std::uint32_t>(disks.size());
    if (out_size < needed) return false;  // ERROR_MORE_DATA
    // Each extent's offset and length stay zero; only the count and the disk numbers are filled
    // in.
    std::memset(out, 0, out_size);
    auto bytes = static_cast<std::uint8_t*>(out);
    Le32 count = static_cast<std::uint32_t>(disks.size());
    std::memcpy(bytes, &count, 4);
    for (std::size_t i = 0; i < disks.size(); ++i) {
      Le32 disk = disks[i];
      std::memcpy(bytes + 8 + 24 * i, &disk, 4);
    }
    *returned = needed;
    return true;
  }
  // A handle is the size of the map after the insert: 1 for the first name, 2 for the next. None
  // is null and no two names share one. Entries are never erased, so a path opened again gets its
  // old handle back.
  NativeHandle handle_for(const std::string& name) {
    auto [it, added] = handles_.emplace(name, nullptr);
    if (added) it->second = reinterpret_cast<NativeHandle>(handles_.size());
    return it->second;
  }
  // A search by value, which works because handles are unique; a handle that was not given out
  // here is logged as "?".
  std::string name_of(NativeHandle handle) const {
    for (const auto& [name, h] : handles_) {
      if (h == handle) return name;
    }
    return "?";
  }
  std::map<std::string, NativeHandle> handles_;
};

// A memory disk whose table goes through the layout requests, like a Windows
// physical disk.
class RequestDisk : public DiskDevice {
 public:
  // Keeps references only: the memory and the control must outlive the disk. Several disks opened
  // on the same pair share their bytes and their log. The 3 is the disk number the volumes'
  // extents are matched with.
  RequestDisk(MemoryDevice& memory, RecordingControl& control)
      : memory_(memory), table_(control, control.disk_handle(), 3) {}
  Result<DeviceInfo> info() override { return memory_.info(); }
  Outcome seek(std::uint64_t position) override { return memory_.seek(position); }
  Result<Moved> read(void* b, std::size_t n) override { return memory_.read(b, n); }
  Result<Moved> write(const void* b, std::size_t n) override { return memory_.write(b, n); }
  bool zero_range(std::uint64_t, std::uint64_t) override { return false; }
  Outcome flush() override { return {}; }
  // Goes out through the table's control, so a refresh the job asks for shows up in the log among
  // the table's own requests.
  Outcome refresh() override { return table_.update_properties(); }
  void settle() override {}
  // Taking the disk means locking its volumes. The table object keeps their handles, which is why
  // the closes appear in the log only when the disk object goes.
  Outcome lock_exclusive() override { return table_.lock_volumes(); }
  // A writer that is not null sends the table through requests instead of sector writes. The
  // pointer is into this object and ends with it.
  TableWriter* table_writer() override { return &table_; }

 private:
  MemoryDevice& memory_;
  RawDiskTable table_;
};

// 243 cylinders of 255 x 63 sectors of 512 bytes.
constexpr std::uint64_t kDiskBytes = 243ull * 255 * 63 * 512;

// The whole job runs in the constructor, after the members below are built, and a test reads what
// is left in them. Volume{a} lies on disk 3, Volume{b} on disk 1 and Volume{c} on both, so a and c
// must be locked and b must be let go.
struct TableRun {
  explicit TableRun(const std::string& fail = {}, TableKind table = TableKind::Mbr) {
    control.volumes = {{"\\\\?\\Volume{a}", {3}}, {"\\\\?\\Volume{b}", {1}}, {"\\\\?\\Volume{c}", {1, 3}}};
    control.fail = fail;
    const DiskSource disks([this](int n, bool) -> std::unique_ptr<DiskDevice> {
      if (n != 3) return nullptr;
      return std::make_unique<RequestDisk>(memory, control);
    });
    plan.count = 5;  // FAT32, then four ext2
    plan.table = table;
    // Succeeds without writing anything, so a changed byte in `memory` could only come from the
    // job's own work on the disk.
    FormatEntry entry = [this](RunEvents&, DiskSession&, const PartitionJob& j) {
      formatted.push_back(j.partition.entry_index);
      return true;
    };
    // The disk signature from the random source: fixed here, so that the
    // requests below carry a known one (0xA4B57300).
    DiskTarget disk = drive_target(disks, 3);
    disk.seams.uuids = UuidSource::from([](std::uint8_t out[16]) {
      // The twelve bytes not listed are zero. Each id drawn in the run is this same value, which
      // lets the GPT test expect one GUID everywhere.
      const std::uint8_t bytes[16] = {0x00, 0x73, 0xB5, 0xA4};
      std::memcpy(out, bytes, 16);
    });
    result = run_format_job(host, plan, disk, entry);
  }
  MemoryDevice memory{kDiskBytes};
  RecordingControl control;
  test::RecordingHost host;
  PartitionPlan plan;
  RunResult result;
  // Entry indexes in the order the job asked for them to be formatted.
  std::vector<int> formatted;
};

// Writes little-endian, low byte first, whatever the host's byte order. The buffer must already
// reach `at + 4`; nothing here makes it grow.
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put64(Bytes& b, std::size_t at, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The layout of five partitions on 243 cylinders, entry by entry as the
// partition table layout gives it.
Bytes five_partition_layout() {
  struct Entry {
    int o;
    std::uint8_t type;
    std::uint64_t start, length;
    // Sectors counted from the table the entry belongs to. Entry 0 starts at 32256 / 512 = 63.
    // Entry 4 is also 63, counted from its own EBR. The link in entry 5 counts from the start of
    // the extended partition: 3084480 - 2313360 = 771120.
    std::uint32_t hidden;
  };
  // Starts and lengths are in bytes. A cylinder is 255 x 63 = 16065 sectors, so 394813440 bytes
  // are 771120 sectors or 48 cylinders. The extended partition in entry 3 runs to the end of the
  // disk: 2313360 + 1590435 = 3903795 sectors, which is 243 cylinders.
  const Entry used[] = {{0, 0x0B, 32256, 394781184, 63},           {1, 0x83, 394813440, 394813440, 771120},
                        {2, 0x83, 789626880, 394813440, 1542240},  {3, 0x05, 1184440320, 814302720, 2313360},
                        {4, 0x83, 1184472576, 394781184, 63},      {5, 0x05, 1579253760, 394813440, 771120},
                        {8, 0x83, 1579286016, 394781184, 63}};
  // A 48-byte header and twelve entries of 144 bytes, 1776 in all. Starting from zeros covers the
  // padding and the fields that are not set below.
  Bytes b(48 + 144 * 12, 0);
  put32(b, 0, 0);  // PARTITION_STYLE_MBR
  put32(b, 4, 12);
  put32(b, 8, 0xA4B57300);
  // Unused entries get a number and the rewrite flag as well; the loop after this one fills in the
  // seven used entries only.
  for (int o = 0; o < 12; ++o) {
    std::size_t e = 48 + 144 * o;
    put32(b, e + 24, o + 1);  // PartitionNumber
    b[e + 28] = 1;            // RewritePartition
  }
  for (const Entry& u : used) {
    std::size_t e = 48 + 144 * u.o;
    put64(b, e + 8, u.start);
    put64(b, e + 16, u.length);
    // The MBR part of an entry begins at byte 32: the type, the boot flag at 33 (left 0), the
    // recognized flag at 34 and the hidden sectors at 36.
    b[e + 32] = u.type;
    b[e + 34] = u.type == 0x05 ? 0 : 1;  // RecognizedPartition
    put32(b, e + 36, u.hidden);
  }
  return b;
}

// Volume{b} is closed as soon as its extents name disk 1 only. The locked volumes are dismounted
// through the handles that locked them, with no second open, and stay open until the run is over.
TEST(RawDiskTable, LocksTheDisksVolumesThenSendsTheTableRequests) {
  TableRun run;
  EXPECT_TRUE(run.host.message_texts() == std::vector<std::string>{"USB Stick successfully formatted"});
  const std::vector<std::string> expected = {
      // taking the disk: its volumes locked
      "open \\\\?\\Volume{a} rw", "GET_VOLUME_DISK_EXTENTS \\\\?\\Volume{a}", "LOCK_VOLUME \\\\?\\Volume{a}",
      "open \\\\?\\Volume{b} rw", "GET_VOLUME_DISK_EXTENTS \\\\?\\Volume{b}", "close \\\\?\\Volume{b}",
      "open \\\\?\\Volume{c} rw", "GET_VOLUME_DISK_EXTENTS \\\\?\\Volume{c}", "LOCK_VOLUME \\\\?\\Volume{c}",
      // after the warning: dismounted, then the table
      "DISMOUNT_VOLUME \\\\?\\Volume{a}", "DISMOUNT_VOLUME \\\\?\\Volume{c}", "CREATE_DISK disk",
      "UPDATE_PROPERTIES disk", "SET_DRIVE_LAYOUT_EX disk", "UPDATE_PROPERTIES disk",
      // the partitions formatted, the disk handed back, then the run's handle
      // goes and with it the volumes held
      "UPDATE_PROPERTIES disk", "close \\\\?\\Volume{a}", "close \\\\?\\Volume{c}"};
  std::vector<std::string> names = run.control.names();
  // Only the beginning of the log is compared. The size check keeps `begin() + expected.size()`
  // inside the vector.
  ASSERT_GE(names.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + expected.size()), expected);
  EXPECT_EQ(run.control.open_handles, 0);

  // Style 0 for MBR, then the signature 0xA4B57300 in little-endian order. The zeros after it fill
  // the request up to its 24 bytes.
  const Bytes create = {0, 0, 0, 0, 0x00, 0x73, 0xB5, 0xA4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(run.control.input_of("CREATE_DISK disk"), create);
  EXPECT_EQ(run.control.input_of("SET_DRIVE_LAYOUT_EX disk"), five_partition_layout());
  // An empty input alone would not show that the request was sent; the sequence compared above
  // does.
  EXPECT_TRUE(run.control.input_of("UPDATE_PROPERTIES disk").empty());
  // Entries 3 and 5 are the extended partition and the link to the next EBR. They hold no file
  // system, so they are passed over.
  EXPECT_EQ(run.formatted, (std::vector<int>{0, 1, 2, 4, 8}));
}

// The reverse of put64: starts at the highest byte and shifts it up as the lower ones come in.
std::uint64_t get64(const Bytes& b, std::size_t at) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | b[at + i];
  return v;
}

// A GPT on such a disk: the same requests in their GPT forms, field by field.
TEST(RawDiskTable, AGptGoesThroughTheSameRequests) {
  TableRun run({}, TableKind::Gpt);
  ASSERT_EQ(run.result.outcome, JobOutcome::Formatted) << testing::PrintToString(run.host.message_texts());
  std::vector<std::string> names = run.control.names();
  const auto at = std::find(names.begin(), names.end(), "CREATE_DISK disk");
  ASSERT_NE(at, names.end());
  EXPECT_EQ(std::vector<std::string>(at, at + 4), (std::vector<std::string>{"CREATE_DISK disk", "UPDATE_PROPERTIES disk",
                                                                           "SET_DRIVE_LAYOUT_EX disk",
                                                                           "UPDATE_PROPERTIES disk"}));
  // Getting the end of the range back means that nothing in it changed.
  EXPECT_EQ(run.memory.first_changed(0, kDiskBytes), kDiskBytes) << "a sector was written";

  // Every GUID of the fixed source: 00 73 B5 A4 and zeros, stored as the table stores it.
  Bytes guid(16, 0);
  // The first field of a GUID is stored as a little-endian 32-bit number, while the source gives
  // it high byte first, so these four bytes come out reversed. The other fields are zero either
  // way.
  guid[0] = 0xA4, guid[1] = 0xB5, guid[2] = 0x73, guid[3] = 0x00;
  const Bytes create = run.control.input_of("CREATE_DISK disk");
  ASSERT_EQ(create.size(), 24u);
  EXPECT_EQ(create[0], 1);  // PARTITION_STYLE_GPT
  EXPECT_EQ(Bytes(create.begin() + 4, create.begin() + 20), guid);
  EXPECT_EQ(create[20], 128);

  const Bytes layout = run.control.input_of("SET_DRIVE_LAYOUT_EX disk");
  // Five entries instead of twelve: a GPT needs no extended partition, no links and no unused
  // slots in the request.
  ASSERT_EQ(layout.size(), 48u + 144 * 5);
  EXPECT_EQ(layout[0], 1);
  EXPECT_EQ(layout[4], 5);
  EXPECT_EQ(Bytes(layout.begin() + 8, layout.begin() + 24), guid);
  const std::uint64_t sectors = kDiskBytes / 512;
  EXPECT_EQ(get64(layout, 24), 34u * 512);                   // StartingUsableOffset
  // Sectors 34 to `sectors - 34` are usable, both ends included, hence the + 1. With 3903795
  // sectors that makes 3903728; the last 33 are kept for the backup table and its header.
  EXPECT_EQ(get64(layout, 32), (sectors - 34 - 34 + 1) * 512);  // UsableLength
  EXPECT_EQ(layout[40], 128);
  const std::uint8_t basic_data[16] = {0xA2, 0xA0, 0xD0, 0xEB, 0xE5, 0xB9, 0x33, 0x44,
                                       0x87, 0xC0, 0x68, 0xB6, 0xB7, 0x26, 0x99, 0xC7};
  // The first partition starts at 1 MiB, and each later one must start where the one before it
  // ends. As the lengths are whole MiB, every start is aligned too.
  std::uint64_t next = 1 << 20;
  for (std::size_t k = 0; k < 5; ++k) {
    const std::size_t e = 48 + 144 * k;
    EXPECT_EQ(layout[e], 1) << k;
    EXPECT_EQ(get64(layout, e + 8), next) << k;
    EXPECT_EQ(get64(layout, e + 16) % (1 << 20), 0u) << k;
    next += get64(layout, e + 16);
    EXPECT_EQ(layout[e + 24], k + 1);
    EXPECT_EQ(layout[e + 28], 1);
    // Comparing the match with `k == 0` checks both ways: the FAT32 partition must have this type
    // and the four ext2 ones must not.
    EXPECT_EQ(std::memcmp(layout.data() + e + 32, basic_data, 16) == 0, k == 0) << k;
    EXPECT_EQ(Bytes(layout.begin() + e + 48, layout.begin() + e + 64), guid);
  }
  // The name comes at byte 72 of an entry, after the 32 bytes before the type, two GUIDs of 16 and
  // 8 bytes of attributes. It is UTF-16 little-endian, and the last two bytes are its terminating
  // zero.
  EXPECT_EQ(Bytes(layout.begin() + 48 + 72, layout.begin() + 48 + 82), (Bytes{'S', 0, 'W', 0, 'A', 0, 'P', 0, 0, 0}));
}

TEST(RawDiskTable, EveryFailingRequestStopsTheRunWithItsMessage) {
  struct Case {
    std::string fail;
    std::string message;
    // The last request expected in the log apart from the closes that let the volumes go.
    std::string last_request;
  };
  const Case cases[] = {
      {"LOCK_VOLUME \\\\?\\Volume{c}", "can't open device\ncan't lock volume \\\\?\\Volume{c} of Disk 3",
       "LOCK_VOLUME \\\\?\\Volume{c}"},
      {"DISMOUNT_VOLUME \\\\?\\Volume{c}", "can't create disk", "DISMOUNT_VOLUME \\\\?\\Volume{c}"},
      {"CREATE_DISK disk", "can't create disk", "CREATE_DISK disk"},
      {"SET_DRIVE_LAYOUT_EX disk", "can't write partition table", "SET_DRIVE_LAYOUT_EX disk"},
  };
  // The lock and dismount cases fail on Volume{c}, when Volume{a} is already locked, so the handle
  // count below also proves that volumes taken earlier are released.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fail);
    TableRun run(c.fail);
    EXPECT_EQ(run.host.message_texts(), std::vector<std::string>{c.message});
    EXPECT_EQ(run.result.outcome, JobOutcome::Stopped);
    EXPECT_TRUE(run.formatted.empty());
    EXPECT_EQ(run.control.open_handles, 0);  // every volume let go
    // Nothing is asked of the disk after the failing request.
    std::vector<std::string> names = run.control.names();
    // Ends at names.size() if the request was never sent, and the assertion then stops the test
    // before the loop below could pass with nothing to check.
    std::size_t failed = 0;
    while (failed < names.size() && names[failed] != c.last_request) ++failed;
    ASSERT_LT(failed, names.size());
    // rfind with position 0 tests for a prefix: after the failure only closes may follow.
    for (std::size_t i = failed + 1; i < names.size(); ++i) EXPECT_EQ(names[i].rfind("close ", 0), 0u) << names[i];
  }
}

TEST(RawDiskTable, EitherFailingRefreshSaysSo) {
  // The refresh after CREATE_DISK and the one after the layout share a request;
  // a control that fails the n-th of them.
  for (int nth : {1, 2}) {
    SCOPED_TRACE(nth);
    struct NthRefreshFails : RecordingControl {
      int nth = 0, seen = 0;
      bool control(NativeHandle h, std::uint32_t code, const void* in, std::uint32_t in_size, void* out,
                   std::uint32_t out_size, std::uint32_t* returned) override {
        // The count goes up for refreshes only, because && stops at any other code. The failing
        // refresh returns before the base class sees it, so it is not in the log.
        if (code == kIoctlDiskUpdateProperties && ++seen == nth) return false;
        return RecordingControl::control(h, code, in, in_size, out, out_size, returned);
      }
    };
    NthRefreshFails control;
    control.nth = nth;
    MemoryDevice memory(kDiskBytes);
    const DiskSource disks([&](int n, bool) -> std::unique_ptr<DiskDevice> {
      return n == 3 ? std::make_unique<RequestDisk>(memory, control) : nullptr;
    });
    test::RecordingHost host;
    PartitionPlan plan;
    RunResult result;
    // No format entry is passed: both refreshes come before the first partition is formatted, so a
    // failing one ends the run earlier.
    result = run_format_job(host, plan, disks, 3, {});
    EXPECT_EQ(host.message_texts(), std::vector<std::string>{"can't update disk properties"});
    bool layout_sent = false;
    for (const std::string& name : control.names()) layout_sent |= name == "SET_DRIVE_LAYOUT_EX disk";
    // The first refresh stands between CREATE_DISK and the layout, so its failure must keep the
    // layout from being sent. By the second the layout has already gone out.
    EXPECT_EQ(layout_sent, nth == 2);
  }
}

// The layout requests of plans of 1, 4, 5 and 8 partitions keep the bytes
// recorded before the layout became a value of its own.
TEST(RawDiskTable, LayoutRequestsKeepTheirBytes) {
  for (const test::RecordedRequest& c : test::kRecordedRequests) {
    SCOPED_TRACE(std::to_string(c.count) + " partitions, " + std::to_string(c.sector_size) + "-byte sectors");
    PartitionLayout layout;
    std::string reason;
    ASSERT_TRUE(test::recorded_layout(c, &layout, &reason)) << reason;
    RecordingControl control;
    // Driven directly, without a job or a disk: set_layout sends its request through the control,
    // and the recorder keeps the bytes.
    RawDiskTable table(control, control.disk_handle(), 3);
    ASSERT_TRUE(ok(table.set_layout(layout, TableIds{disk_signature})));
    const Bytes sent = control.input_of("SET_DRIVE_LAYOUT_EX disk");
    EXPECT_EQ(sent.size(), c.length);
    // Length and checksum tell that the bytes differ, not where. The next test names the field for
    // the case of five partitions.
    EXPECT_EQ(test::fnv1a(sent.data(), sent.size()), c.checksum);
  }
}

// The layout request of five partitions (FAT32, ext2, FAT32, ext2, FAT32, 48
// cylinders each) on 243 cylinders of 512-byte sectors, field by field: the
// three primary partitions, the extended partition, and two groups of four
// entries (the logical partition, the link to the next EBR, two unused).
TEST(RawDiskTable, LayoutRequestOfFivePartitionsFieldByField) {
  // Offsets and lengths are bytes, written as sectors times 512. The first FAT32 partition starts
  // at sector 63 and has 771057 sectors, so it ends at 771120, exactly where the second begins.
  // Entries left as {} expect zeros.
  struct Entry {
    std::int64_t offset, length;
    std::uint8_t type;
    bool recognized;
    std::uint32_t hidden;
  } entries[12] = {
      {63ll * 512, 771057ll * 512, 0x0B, true, 63},
      {771120ll * 512, 771120ll * 512, 0x83, true, 771120},
      {1542240ll * 512, 771120ll * 512, 0x0B, true, 1542240},
      {2313360ll * 512, 1590435ll * 512, 0x05, false, 2313360},
      {2313423ll * 512, 771057ll * 512, 0x83, true, 63},
      {3084480ll * 512, 771120ll * 512, 0x05, false, 771120},
      {},
      {},
      {3084543ll * 512, 771057ll * 512, 0x0B, true, 63},
      {},
      {},
      {},
  };
  PartitionLayout layout;
  std::string reason;
  ASSERT_TRUE(test::recorded_layout({512, 5, 0, 0}, &layout, &reason)) << reason;
  RecordingControl control;
  RawDiskTable table(control, control.disk_handle(), 3);
  ASSERT_TRUE(ok(table.set_layout(layout, TableIds{disk_signature})));
  const Bytes sent = control.input_of("SET_DRIVE_LAYOUT_EX disk");
  // Must hold before the memcpy below, which copies `sent.size()` bytes into a structure of fixed
  // size.
  ASSERT_EQ(sent.size(), layout_request_bytes(12));
  DriveLayoutInformationEx request{};
  std::memcpy(&request, sent.data(), sent.size());
  EXPECT_EQ(request.PartitionStyle, PARTITION_STYLE_MBR);
  EXPECT_EQ(request.PartitionCount, 12u);
  EXPECT_EQ(request.Signature, disk_signature);
  for (int k = 0; k < 12; ++k) {
    SCOPED_TRACE("entry " + std::to_string(k));
    const PartitionInformationEx& got = request.PartitionEntry[k];
    EXPECT_EQ(got.PartitionStyle, PARTITION_STYLE_MBR);
    EXPECT_EQ(got.PartitionNumber, static_cast<std::uint32_t>(k + 1));
    // Set for the unused entries too, as is the number; their other fields are zero.
    EXPECT_EQ(got.RewritePartition, 1);
    EXPECT_EQ(got.StartingOffset, entries[k].offset);
    EXPECT_EQ(got.PartitionLength, entries[k].length);
    EXPECT_EQ(got.Mbr.PartitionType, entries[k].type);
    EXPECT_EQ(got.Mbr.BootIndicator, 0);
    EXPECT_EQ(got.Mbr.RecognizedPartition, entries[k].recognized ? 1 : 0);
    EXPECT_EQ(got.Mbr.HiddenSectors, entries[k].hidden);
  }
}

// A disk whose table the system writes gets no sector written for it: no
// table sector, no GPT header wiped.
TEST(RawDiskTable, TheTableIsRequestedNotWritten) {
  TableRun run;
  // An untouched disk proves nothing if the run stopped early, so the outcome is asserted first.
  ASSERT_EQ(run.result.outcome, JobOutcome::Formatted);
  EXPECT_EQ(run.memory.first_changed(0, kDiskBytes), kDiskBytes);
}

TEST(RawDiskTable, GeometryGivesSizeSectorAndRemovable) {
  // Answers the geometry request alone and logs nothing. The output buffer must have exactly the
  // structure's size, otherwise the request fails.
  struct GeometryControl : RecordingControl {
    RawDiskGeometry answer{};
    bool control(NativeHandle, std::uint32_t code, const void*, std::uint32_t, void* out, std::uint32_t out_size,
                 std::uint32_t* returned) override {
      if (code != kIoctlDiskGetDriveGeometryEx || out_size != sizeof answer) return false;
      std::memcpy(out, &answer, sizeof answer);
      *returned = sizeof answer;
      return true;
    }
  };
  struct Case {
    std::uint32_t media, sector;
    std::uint64_t size;
    bool ok, removable;
  };
  // Media type 11 is removable and 12 is fixed. The second size is no whole number of sectors, and
  // the third case has a sector size that must be refused.
  const Case cases[] = {{11, 512, 16008609792ull, true, true},
                        {12, 4096, 4096ull * 1000 + 100, true, false},
                        {11, 1000, 1ull << 30, false, false}};
  for (const Case& c : cases) {
    GeometryControl control;
    control.answer.MediaType = c.media;
    control.answer.BytesPerSector = c.sector;
    control.answer.DiskSize = c.size;
    const Result<DeviceInfo> read = raw_disk_info(control, nullptr);
    ASSERT_EQ(read.ok(), c.ok);
    // A refused geometry has no value to read, so the checks that dereference `read` are skipped.
    if (!c.ok) continue;
    const DeviceInfo& info = *read;
    // The size is cut down to whole sectors: 4096100 bytes with 4096-byte sectors become 4096000.
    EXPECT_EQ(info.size_bytes, c.size - c.size % c.sector);
    EXPECT_EQ(info.sector_size, c.sector);
    EXPECT_EQ(info.removable, c.removable);
  }
}

TEST(RawDiskTable, RemountDismountsTheLetteredVolumesOfTheDiskOnly) {
  RecordingControl control;
  // E: is on disk 3 alone, F: on another disk and G: on two. C: is on disk 3 as well but must stay
  // mounted, since the search begins at D:.
  control.volumes = {{"\\\\.\\E:", {3}}, {"\\\\.\\F:", {2}}, {"\\\\.\\G:", {3, 2}}, {"\\\\.\\C:", {3}}};
  dismount_lettered_volumes(control, 3);
  std::vector<std::string> dismounted, opened;
  for (const std::string& name : control.names()) {
    // 16 is the length of "DISMOUNT_VOLUME " with its space, which leaves the path.
    if (name.rfind("DISMOUNT_VOLUME ", 0) == 0) dismounted.push_back(name.substr(16));
    if (name.rfind("open ", 0) == 0) opened.push_back(name);
  }
  // A volume of two extents does not fit the one-extent answer and stays.
  EXPECT_EQ(dismounted, std::vector<std::string>{"\\\\.\\E:"});
  // Letters without a volume count too, because the recorder logs an open before it looks the path
  // up.
  ASSERT_EQ(opened.size(), 23u);  // D to Z, read only
  EXPECT_EQ(opened.front(), "open \\\\.\\D: r");
  EXPECT_EQ(opened.back(), "open \\\\.\\Z: r");
  // F: and G: were opened but not dismounted, and their handles must be closed all the same.
  EXPECT_EQ(control.open_handles, 0);
}

}  // namespace
}  // namespace kelvorn
