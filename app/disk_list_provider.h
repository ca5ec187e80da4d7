// SPDX-License-Identifier: GPL-3.0-or-later
// Where the main window's disk list comes from, and how it learns that disks
// came or went. The system provider lists a disk source (block devices, or
// the image folder in image mode) and watches it: udev events for block
// devices, the folder for images. Tests give a provider of their own.
#pragma once

#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "job/disk_list.h"
#include "os/disk_namespace.h"
#include "ui/disk_list_source.h"

class QFileSystemWatcher;
class QSocketNotifier;
class QTimer;

namespace kelvorn {

class DiskWatch;

class DiskListProvider : public QObject, public DiskListSource {
  Q_OBJECT

 public:
  using QObject::QObject;

 signals:
  // Disks appeared, went away or changed their medium.
  void changed();
};

class SystemDiskListProvider : public DiskListProvider {
  Q_OBJECT

 public:
  // Lists the disks of `disks`. Watches `image_folder` in image mode
  // (RunContext::image_folder), the system's disk events otherwise.
  explicit SystemDiskListProvider(DiskSource disks, const std::string& image_folder = {}, QObject* parent = nullptr);
  ~SystemDiskListProvider() override;
  std::vector<DiskListEntry> disks() override;

 private:
  void on_udev_events();

  DiskSource disks_;
  std::unique_ptr<DiskWatch> watch_;
  QSocketNotifier* notifier_ = nullptr;
  QFileSystemWatcher* folder_ = nullptr;
  // A plugged-in stick comes as a burst of events: one change signal per burst.
  QTimer* settle_ = nullptr;
};

}  // namespace kelvorn
