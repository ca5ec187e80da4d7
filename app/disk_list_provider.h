// SPDX-License-Identifier: GPL-3.0-or-later
// Where the main window's disk list comes from, and how it learns that disks
// came or went. The system provider lists the disk namespace (block devices, or
// the image folder in image mode) and watches it: udev events for block
// devices, the folder for images. Tests give a provider of their own.
#pragma once

#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "job/disk_list.h"
#include "ui/disk_source.h"

class QFileSystemWatcher;
class QSocketNotifier;
class QTimer;

namespace kelvorn {

class DiskWatch;

class DiskListProvider : public QObject, public DiskSource {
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
  // Watches `image_folder` in image mode (RunContext::image_folder), the
  // system's disk events otherwise.
  explicit SystemDiskListProvider(const std::string& image_folder = {}, QObject* parent = nullptr);
  ~SystemDiskListProvider() override;
  std::vector<DiskListEntry> disks() override;

 private:
  void on_udev_events();

  std::unique_ptr<DiskWatch> watch_;
  QSocketNotifier* notifier_ = nullptr;
  QFileSystemWatcher* folder_ = nullptr;
  // A plugged-in stick comes as a burst of events: one change signal per burst.
  QTimer* settle_ = nullptr;
};

}  // namespace kelvorn
