// SPDX-License-Identifier: GPL-3.0-or-later
// A disk that passes every request to another one. Wrappers that watch or
// change a few requests derive from it and override only those, so that a
// request added to DiskDevice later reaches the real disk through every
// wrapper without each of them having to learn it.
#pragma once

#include <memory>

#include "base/disk_device.h"

namespace kelvorn {

class ForwardingDevice : public DiskDevice {
 public:
  explicit ForwardingDevice(std::unique_ptr<DiskDevice> inner) : inner_(std::move(inner)) {}

  Result<DeviceInfo> info() override { return inner_->info(); }
  Outcome seek(std::uint64_t position) override { return inner_->seek(position); }
  Result<Moved> read(void* buffer, std::size_t length) override { return inner_->read(buffer, length); }
  Result<Moved> write(const void* buffer, std::size_t length) override { return inner_->write(buffer, length); }
  bool zero_range(std::uint64_t position, std::uint64_t length) override { return inner_->zero_range(position, length); }
  Outcome write_from(SourceFile& source, std::uint64_t source_offset, std::uint64_t data, std::uint64_t length,
                     std::uint64_t position) override {
    return inner_->write_from(source, source_offset, data, length, position);
  }
  bool reads_as_zeros(std::uint64_t position, std::uint64_t length) override {
    return inner_->reads_as_zeros(position, length);
  }
  bool zeros_by_reading() const override { return inner_->zeros_by_reading(); }
  Outcome flush() override { return inner_->flush(); }
  void will_write(std::uint64_t position, std::uint64_t length) override { inner_->will_write(position, length); }
  Outcome read_uncached(std::uint64_t position, void* buffer, std::size_t length) override {
    return inner_->read_uncached(position, buffer, length);
  }
  Outcome refresh() override { return inner_->refresh(); }
  void hand_back() override { inner_->hand_back(); }
  std::function<bool()> partitions_check() override { return inner_->partitions_check(); }
  void settle() override { inner_->settle(); }
  Outcome release_volumes() override { return inner_->release_volumes(); }
  std::string kernel_name() const override { return inner_->kernel_name(); }
  std::string identity() const override { return inner_->identity(); }
  Outcome lock_exclusive() override { return inner_->lock_exclusive(); }
  TableWriter* table_writer() override { return inner_->table_writer(); }
  Outcome release_partitions() override { return inner_->release_partitions(); }

 protected:
  DiskDevice& inner() { return *inner_; }

 private:
  std::unique_ptr<DiskDevice> inner_;
};

// A forwarding disk that shows its wrapper where each transfer went: after a
// read or a write has moved its bytes, `read_at` or `written_at` hears the
// position it started at and what moved.
class PositionedDevice : public ForwardingDevice {
 public:
  using ForwardingDevice::ForwardingDevice;

  Outcome seek(std::uint64_t position) override {
    position_ = position;
    return inner().seek(position);
  }
  Result<Moved> read(void* buffer, std::size_t length) override {
    Result<Moved> moved = inner().read(buffer, length);
    if (moved) {
      read_at(position_, buffer, moved->bytes);
      position_ += moved->bytes;
    }
    return moved;
  }
  Result<Moved> write(const void* buffer, std::size_t length) override {
    Result<Moved> moved = inner().write(buffer, length);
    if (moved) {
      written_at(position_, buffer, moved->bytes);
      position_ += moved->bytes;
    }
    return moved;
  }

 protected:
  virtual void read_at(std::uint64_t /*position*/, void* /*buffer*/, std::size_t /*bytes*/) {}
  virtual void written_at(std::uint64_t /*position*/, const void* /*buffer*/, std::size_t /*bytes*/) {}

 private:
  std::uint64_t position_ = 0;
};

}  // namespace kelvorn
