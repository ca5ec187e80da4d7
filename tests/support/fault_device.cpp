// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/fault_device.h"

namespace kelvorn {

// Checks disk requests against scripted rules before they reach the wrapped disk.
// FaultScript::next numbers the requests of one kind and looks for a rule that covers the number;
// FaultDevice passes a request on unchanged only when no rule does. Reads and writes go through
// transfer_length, which can also cut them short. They carry no position of their own, so
// position_ has to follow the inner disk for the records to show where a transfer began.
void FaultScript::fail(DeviceOp op, int nth, Fault fault) { rules_.push_back({op, nth, nth, fault}); }

void FaultScript::fail_from(DeviceOp op, int nth, Fault fault) { rules_.push_back({op, nth, -1, fault}); }

std::vector<DeviceRecord> FaultScript::writes() const {
  std::vector<DeviceRecord> out;
  for (const DeviceRecord& r : records_) {
    if (r.op == DeviceOp::Write || r.op == DeviceOp::ZeroRange) out.push_back(r);
  }
  return out;
}

// The count goes up before the rules are tried, so the first request is number 1. Rules are tried
// in the order they were added and the first match wins: with fail(Write, 3) followed by
// fail_from(Write, 2, Short), write 2 is short and write 3 is an error. A request that meets a
// rule is counted but not recorded, so writes() leaves out even a short write that moved bytes.
bool FaultScript::next(DeviceOp op, std::uint64_t position, std::uint64_t length, Fault* fault) {
  int n = ++counts_[static_cast<int>(op)];
  for (const Rule& rule : rules_) {
    if (rule.op == op && n >= rule.first && (rule.last < 0 || n <= rule.last)) {
      *fault = rule.fault;
      return true;
    }
  }
  records_.push_back({op, position, length});
  return false;
}

bool FaultDevice::info(DeviceInfo* out) {
  Fault fault;
  if (script_.next(DeviceOp::Info, 0, 0, &fault)) return false;
  return inner_.info(out);
}

bool FaultDevice::seek(std::uint64_t position) {
  Fault fault;
  if (script_.next(DeviceOp::Seek, position, 0, &fault)) return false;
  if (!inner_.seek(position)) return false;
  // Changed only once the inner disk has accepted the seek, so a failed one leaves the old
  // position.
  position_ = position;
  return true;
}

bool FaultDevice::transfer_length(DeviceOp op, std::size_t length, std::size_t* asked) {
  Fault fault;
  *asked = length;
  if (!script_.next(op, position_, length, &fault)) return true;
  // A short transfer of nothing can't move any less, so it fails. Otherwise 512 bytes become 256,
  // and 1 byte becomes 0, which still goes to the inner disk.
  if (fault == Fault::Error || length == 0) return false;
  *asked = length / 2;
  return true;
}

bool FaultDevice::read(void* buffer, std::size_t length, std::size_t* moved) {
  *moved = 0;
  std::size_t asked = 0;
  if (!transfer_length(DeviceOp::Read, length, &asked)) return false;
  bool ok = inner_.read(buffer, asked, moved);
  position_ += *moved;
  return ok;
}

bool FaultDevice::read_uncached(std::uint64_t position, void* buffer, std::size_t length) {
  // Set first because transfer_length records the request at position_.
  position_ = position;
  std::size_t asked = 0;
  if (!transfer_length(DeviceOp::Read, length, &asked)) return false;
  // There is no moved count to report a partial read with, so a short fault fails the whole
  // request without asking the inner disk.
  return asked == length && inner_.read_uncached(position, buffer, length);
}

bool FaultDevice::write(const void* buffer, std::size_t length, std::size_t* moved) {
  *moved = 0;
  std::size_t asked = 0;
  if (!transfer_length(DeviceOp::Write, length, &asked)) return false;
  bool ok = inner_.write(buffer, asked, moved);
  position_ += *moved;
  return ok;
}

bool FaultDevice::zero_range(std::uint64_t position, std::uint64_t length) {
  Fault fault;
  if (script_.next(DeviceOp::ZeroRange, position, length, &fault)) return false;
  return inner_.zero_range(position, length);
}

bool FaultDevice::flush() {
  Fault fault;
  if (script_.next(DeviceOp::Flush, 0, 0, &fault)) return false;
  return inner_.flush();
}

bool FaultDevice::refresh() {
  Fault fault;
  if (script_.next(DeviceOp::Refresh, 0, 0, &fault)) return false;
  return inner_.refresh();
}

}  // namespace kelvorn
