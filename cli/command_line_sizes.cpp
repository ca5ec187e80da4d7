// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/command_line_sizes.h"

#include <algorithm>

#include "base/size_text.h"
#include "disk/disk.h"
#include "job/format_job.h"
#include "registry/file_systems.h"
#include "ui/size_texts.h"

namespace kelvorn::cli {

SizeMessage complete_sizes(const SizesRequest& request, int given, std::int64_t sizes[kMaxPartitions]) {
  std::int64_t total = 0;
  for (int row = 0; row < request.count; ++row) total += request.sizes[row];
  if (given < request.count) {
    std::int64_t rest = 0;
    const SizeMessage message = rest_for_last_row(request.count, sizes, total, &rest);
    if (message != SizeMessage::None) return message;
    sizes[request.count - 1] = rest;
  }
  std::uint64_t smallest[kMaxPartitions];
  smallest_sizes(request.count, request.types, smallest);
  return check_sizes_on_ok(request.count, static_cast<std::uint32_t>(request.bytes_per_cylinder), smallest, sizes,
                           total);
}

SizeMessage settle_given_sizes(const SizeChoice& choice, const SizesRequest& request,
                               std::int64_t sizes[kMaxPartitions]) {
  for (int row = 0; row < request.count; ++row) sizes[row] = request.sizes[row];
  int given = request.count;
  if (choice.unit != SizeChoice::Unit::None) {
    given = static_cast<int>(choice.values.size());
    auto bpc = static_cast<std::uint64_t>(static_cast<std::uint32_t>(request.bytes_per_cylinder));
    // The loop has no bound of its own: choice.values must not outnumber the rows of sizes.
    // read_request admits as many values as the plan has partitions, or one less.
    for (int row = 0; row < given; ++row) {
      std::uint64_t value = choice.values[row];
      // With 8225280 bytes per cylinder, 100000000 bytes become 12 cylinders. A cylinder size of
      // zero gives 0 instead of a division by zero.
      if (choice.unit == SizeChoice::Unit::Bytes) value = bpc ? value / bpc : 0;
      // The cap keeps a huge unsigned value from turning negative in the signed array.
      sizes[row] = static_cast<std::int64_t>(std::min<std::uint64_t>(value, 0x7FFFFFFF));
    }
  }
  return complete_sizes(request, given, sizes);
}

void take_given_bytes(const SizeChoice& choice, SizesRequest& request) {
  for (int row = 0; row < kMaxPartitions; ++row) {
    const bool given = choice.unit == SizeChoice::Unit::Bytes && static_cast<std::size_t>(row) < choice.values.size();
    request.bytes[row] = given ? choice.values[static_cast<std::size_t>(row)] : 0;
  }
}

std::string row_name(const SizesRequest& request, int row) {
  return partition_title(row, request.types[row], request.labels[row]);
}

std::string size_message_with_detail(SizeMessage message, const SizesRequest& request,
                                     const std::int64_t sizes[kMaxPartitions], bool mebibytes) {
  const auto bpc = static_cast<std::uint32_t>(request.bytes_per_cylinder);
  auto amount = [bpc, mebibytes](std::int64_t cylinders) {
    if (mebibytes) return amount_text(cylinders, SizeUnit{bpc, true});
    return std::to_string(cylinders) + " cylinders (" + size_text(static_cast<std::uint64_t>(std::max<std::int64_t>(cylinders, 0)) * bpc) + ")";
  };
  std::int64_t total = 0, sum = 0;
  for (int row = 0; row < request.count; ++row) total += request.sizes[row];
  const int given = message == SizeMessage::TooBig ? request.count - 1 : request.count;
  for (int row = 0; row < given; ++row) sum += sizes[row];
  std::string detail;
  if (message == SizeMessage::AtLeast32Mb) {
    for (int row = 0; row < request.count && detail.empty(); ++row) {
      if (below_smallest(file_system(request.types[row]).smallest_bytes(), sizes[row], bpc)) {
        detail = row_name(request, row) + ": " + amount(sizes[row]);
      }
    }
  } else if (message == SizeMessage::WrongSizes || message == SizeMessage::TooBig) {
    detail = "the sizes add up to " + amount(sum) + "; the disk holds " + amount(total);
  }
  return with_reason(size_message_text(message), detail);
}

}  // namespace kelvorn::cli
