// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/disk_list_provider.h"

#include <QFileSystemWatcher>
#include <QSocketNotifier>
#include <QTimer>

#include "os/linux/disk_watch.h"

namespace kelvorn {

namespace {

// Lists the disks of one source and emits changed() when the image folder, or else the udev
// events, have settled. Neither watcher raises the signal itself: both only start the settle
// timer, whose timeout does.
constexpr int kSettleMilliseconds = 300;

}  // namespace

SystemDiskListProvider::SystemDiskListProvider(DiskSource disks, const std::string& image_folder, QObject* parent)
    : DiskListProvider(parent), disks_(std::move(disks)), settle_(new QTimer(this)) {
  settle_->setSingleShot(true);
  settle_->setInterval(kSettleMilliseconds);
  connect(settle_, &QTimer::timeout, this, &DiskListProvider::changed);
  if (!image_folder.empty()) {
    folder_ = new QFileSystemWatcher({QString::fromLocal8Bit(image_folder.c_str())}, this);
    connect(folder_, &QFileSystemWatcher::directoryChanged, settle_, qOverload<>(&QTimer::start));
    return;
  }
  watch_ = DiskWatch::start();
  // Without a watch the disks can still be listed, but nothing here emits changed().
  if (!watch_) return;
  notifier_ = new QSocketNotifier(watch_->fd(), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { on_udev_events(); });
}

SystemDiskListProvider::~SystemDiskListProvider() = default;

std::vector<DiskListEntry> SystemDiskListProvider::disks() { return every_disk(disks_); }

void SystemDiskListProvider::on_udev_events() {
  // Starting a running timer begins its interval anew: events at 0, 100 and 250 ms give one
  // signal, at 550 ms.
  if (watch_->take_events()) settle_->start();
}

}  // namespace kelvorn
