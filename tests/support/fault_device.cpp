// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/fault_device.h"

namespace kelvorn {

// Puts a script of faults between a caller and the real disk. The wrapper reports each request to
// the script's next(), which counts it by kind and looks for a matching rule; only a request that
// is let through, whole or halved, reaches the inner disk. The wrapper follows the current
// position itself, because reads and writes do not carry one and the script records it.
void FaultScript::fail(DeviceOp op, int nth, Fault fault) { rules_.push_back({op, nth, nth, fault}); }

void FaultScript::fail_from(DeviceOp op, int nth, Fault fault) { rules_.push_back({op, nth, -1, fault}); }

std::vector<DeviceRecord> FaultScript::writes() const {
  std::vector<DeviceRecord> out;
  for (const DeviceRecord& r : records_) {
    if (r.op == DeviceOp::Write || r.op == DeviceOp::ZeroRange) out.push_back(r);
  }
  return out;
}

// The count goes up for failed requests too, so a rule for the 3rd write hits the third attempt,
// retries included. The first rule added wins when several match.
bool FaultScript::next(DeviceOp op, std::uint64_t position, std::uint64_t length, Fault* fault) {
  int n = ++counts_[static_cast<int>(op)];
  for (const Rule& rule : rules_) {
    if (rule.op == op && n >= rule.first && (rule.last < 0 || n <= rule.last)) {
      *fault = rule.fault;
      return true;
    }
  }
  // Reached only when no rule matched: failed and shortened requests leave no record, and writes()
  // does not list them.
  records_.push_back({op, position, length});
  return false;
}

// An injected fault: the device gives no reason.
Failure injected() { return system_failure({}); }

Result<DeviceInfo> FaultDevice::info() {
  Fault fault;
  if (script_.next(DeviceOp::Info, 0, 0, &fault)) return injected();
  return inner_.info();
}

Outcome FaultDevice::seek(std::uint64_t position) {
  Fault fault;
  if (script_.next(DeviceOp::Seek, position, 0, &fault)) return injected();
  KELVORN_TRY(inner_.seek(position));
  position_ = position;
  return {};
}

bool FaultDevice::transfer_length(DeviceOp op, std::size_t length, std::size_t* asked) {
  Fault fault;
  *asked = length;
  if (!script_.next(op, position_, length, &fault)) return true;
  // Half of nothing would not be short, so an empty transfer fails instead. Otherwise the length
  // is halved, rounding down: 4096 becomes 2048 and 1 becomes 0.
  if (fault == Fault::Error || length == 0) return false;
  *asked = length / 2;
  return true;
}

Result<Moved> FaultDevice::read(void* buffer, std::size_t length) {
  std::size_t asked = 0;
  if (!transfer_length(DeviceOp::Read, length, &asked)) return injected();
  Result<Moved> moved = inner_.read(buffer, asked);
  if (moved) position_ += moved->bytes;
  return moved;
}

Outcome FaultDevice::read_uncached(std::uint64_t position, void* buffer, std::size_t length) {
  // Set before counting, as transfer_length records this position.
  position_ = position;
  std::size_t asked = 0;
  // The answer has no room for a byte count, so a short fault becomes a failure here.
  if (!transfer_length(DeviceOp::Read, length, &asked) || asked != length) return injected();
  return inner_.read_uncached(position, buffer, length);
}

Result<Moved> FaultDevice::write(const void* buffer, std::size_t length) {
  std::size_t asked = 0;
  if (!transfer_length(DeviceOp::Write, length, &asked)) return injected();
  Result<Moved> moved = inner_.write(buffer, asked);
  if (moved) position_ += moved->bytes;
  return moved;
}

bool FaultDevice::zero_range(std::uint64_t position, std::uint64_t length) {
  Fault fault;
  if (script_.next(DeviceOp::ZeroRange, position, length, &fault)) return false;
  return inner_.zero_range(position, length);
}

Outcome FaultDevice::flush() {
  Fault fault;
  if (script_.next(DeviceOp::Flush, 0, 0, &fault)) return injected();
  return inner_.flush();
}

Outcome FaultDevice::refresh() {
  Fault fault;
  if (script_.next(DeviceOp::Refresh, 0, 0, &fault)) return injected();
  return inner_.refresh();
}

}  // namespace kelvorn
