// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 platform layer against the real system (run under Wine): image
// files opened through CreateFileW, their zeroing and sharing, the sparse
// file, the registry settings store, the UUIDs of UuidCreate, and the table
// of a physical disk set through its layout request.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "disk/disk.h"
#include "disk/plan.h"
#include "settings/win32/registry_settings_store.h"
#include "os/image_device.h"
#include "os/sparse_file.h"
#include "tests/support/answered.h"
#include "base/uuid.h"
#include "os/win32/physical_drive.h"
#include "tests/support/byte_digest.h"
#include "tests/support/partitioned_disk.h"
#include "tests/support/recorded_tables.h"
#include "tests/support/system_tools.h"
#include "tests/support/device_calls.h"

namespace kelvorn {
namespace {

using test::TempDir;

constexpr std::uint64_t kSize = 6ull << 30;  // above 4 GiB: 64-bit offsets all the way

TEST(ImageFileWin32, TransfersAboveFourGigabytesAndZeroing) {
  TempDir dir("win32");
  std::string path = dir.path() + "\\disk0.img";
  ASSERT_TRUE(test::succeeded(create_sparse_file(path, kSize)));
  const Outcome again = create_sparse_file(path, kSize);  // never over an existing file
  EXPECT_FALSE(ok(again));
  EXPECT_NE(test::reason_of(again).find(path), std::string::npos);

  auto disk = ImageDevice::open(path, true, 4096, false).value_or(nullptr);
  ASSERT_TRUE(disk);
  DeviceInfo info;
  ASSERT_TRUE(test::device_info(*disk, &info));
  EXPECT_EQ(info.size_bytes, kSize);
  EXPECT_EQ(info.sector_size, 4096u);
  EXPECT_FALSE(info.removable);

  std::vector<std::uint8_t> data(8192, 0xA5), back(8192);
  std::size_t moved = 0;
  const std::uint64_t at = (5ull << 30) + 4096;
  ASSERT_TRUE(ok(disk->seek(at)));
  ASSERT_TRUE(test::device_write(*disk, data.data(), data.size(), &moved));
  EXPECT_EQ(moved, data.size());
  // Where the file system has no FSCTL_SET_ZERO_DATA (Wine's has not) the
  // request fails and the caller writes the zeros itself.
  const bool zeroed = disk->zero_range(at + 4096, 4096);
  ASSERT_TRUE(ok(disk->seek(at)));
  ASSERT_TRUE(test::device_read(*disk, back.data(), back.size(), &moved));
  EXPECT_EQ(moved, back.size());
  EXPECT_TRUE(std::all_of(back.begin(), back.begin() + 4096, [](auto b) { return b == 0xA5; }));
  EXPECT_TRUE(std::all_of(back.begin() + 4096, back.end(), [zeroed](auto b) { return b == (zeroed ? 0 : 0xA5); }));
  EXPECT_FALSE(disk->zero_range(kSize - 4096, 8192));  // beyond the end

  // Like a disk, the image never grows: a write across the end is cut short.
  ASSERT_TRUE(ok(disk->seek(kSize - 4096)));
  ASSERT_TRUE(test::device_write(*disk, data.data(), data.size(), &moved));
  EXPECT_EQ(moved, 4096u);
  ASSERT_TRUE(test::device_info(*disk, &info));
  EXPECT_EQ(info.size_bytes, kSize);
}

TEST(ImageFileWin32, ASecondWriterIsRefusedReadersAreNot) {
  TempDir dir("win32");
  std::string path = dir.path() + "\\disk1.img";
  ASSERT_TRUE(test::succeeded(create_sparse_file(path, 1 << 20)));
  {
    auto writer = ImageDevice::open(path, true).value_or(nullptr);
    ASSERT_TRUE(writer);
    EXPECT_FALSE(ImageDevice::open(path, true));
    EXPECT_TRUE(ImageDevice::open(path, false));
  }
  EXPECT_TRUE(ImageDevice::open(path, true));  // free again once the writer is gone
  EXPECT_FALSE(ImageDevice::open(dir.path(), false));  // a folder is no image
  EXPECT_FALSE(ImageDevice::open(path + ".missing", false));
}

TEST(RegistryStoreWin32, PlanRoundTripsUnderTheApplicationsKey) {
  const std::string application = "kelvorn-test-" + std::to_string(GetCurrentProcessId());
  RegistrySettingsStore store(application);
  EXPECT_EQ(store.application_key(), "software\\" + application);
  PartitionPlan empty = load_plan(store);  // a missing store gives the defaults
  EXPECT_EQ(empty.count, 4);
  EXPECT_EQ(empty.labels[1], "KOLU1");

  PartitionPlan plan;
  plan.count = 2;
  plan.types[0] = 1;
  plan.labels[0] = "Wurzel \xC3\xA4";  // UTF-8 survives the wide registry
  plan.labels[1] = "";
  plan.different_sizes = true;
  store_plan(store, plan);

  HKEY key = nullptr;
  std::wstring path = L"software\\" + std::wstring(application.begin(), application.end()) + L"\\Settings";
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  wchar_t text[16] = {};
  DWORD type = 0, bytes = sizeof text;
  ASSERT_EQ(RegQueryValueExW(key, L"Partitions", nullptr, &type, reinterpret_cast<BYTE*>(text), &bytes),
            ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(std::wstring(text), L"2");
  RegCloseKey(key);

  RegistrySettingsStore reopened(application);
  PartitionPlan back = load_plan(reopened);
  EXPECT_EQ(back.count, 2);
  EXPECT_EQ(back.types[0], 1);
  EXPECT_EQ(back.labels[0], plan.labels[0]);
  EXPECT_EQ(back.labels[1], "");  // stored empty, read back empty
  EXPECT_TRUE(back.different_sizes);
  RegDeleteTreeW(HKEY_CURRENT_USER, (L"software\\" + std::wstring(application.begin(), application.end())).c_str());
}

TEST(UuidWin32, UuidCreateGivesVersion4AndNewValues) {
  std::set<std::vector<std::uint8_t>> seen;
  for (int i = 0; i < 8; ++i) {
    std::uint8_t id[16];
    UuidSource().generate_v4(id);
    EXPECT_EQ(id[6] >> 4, 4);
    EXPECT_EQ(id[8] & 0xC0, 0x80);
    seen.insert(std::vector<std::uint8_t>(id, id + 16));
  }
  EXPECT_EQ(seen.size(), 8u);
}

// The requests of a physical disk: the layout request's input kept, every
// request answered as done.
class LayoutRequestControl : public DiskControl {
 public:
  std::vector<std::uint8_t> layout;
  bool control(NativeHandle, std::uint32_t code, const void* in, std::uint32_t in_size, void*, std::uint32_t,
               std::uint32_t* returned) override {
    *returned = 0;
    if (code == kIoctlDiskSetDriveLayoutEx) {
      auto bytes = static_cast<const std::uint8_t*>(in);
      layout.assign(bytes, bytes + in_size);
    }
    return true;
  }
  NativeHandle open_volume(const std::string&, bool) override { return nullptr; }
  void close(NativeHandle) override {}
  std::vector<std::string> volume_paths() override { return {}; }
};

// A disk opened as "\\.\PhysicalDrive0" takes its table through the disk's
// own writer, whose layout request carries the recorded bytes.
TEST(PhysicalDriveWin32, TheTableGoesThroughTheLayoutRequest) {
  LayoutRequestControl control;
  Result<std::unique_ptr<PhysicalDrive>> drive = PhysicalDrive::open(0, false, control);
  if (!drive) GTEST_SKIP() << "no physical disk to open: " << drive.failure().reason;
  ASSERT_NE((*drive)->table_writer(), nullptr);
  PhysicalDisk disk{std::move(*drive), {}};
  for (const test::RecordedRequest& c : test::kRecordedRequests) {
    SCOPED_TRACE(std::to_string(c.count) + " partitions, " + std::to_string(c.sector_size) + "-byte sectors");
    PartitionLayout layout;
    std::string reason;
    ASSERT_TRUE(test::recorded_layout(c, &layout, &reason)) << reason;
    control.layout.clear();
    ASSERT_TRUE(ok(disk_set_layout(disk, layout, disk_signature)));
    EXPECT_EQ(control.layout.size(), c.length);
    EXPECT_EQ(test::fnv1a(control.layout.data(), control.layout.size()), c.checksum);
  }
}

}  // namespace
}  // namespace kelvorn
