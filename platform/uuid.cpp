#include "platform/uuid.h"

#include <uuid/uuid.h>

#include <mutex>

namespace kelvorn {
namespace {

std::mutex uuid_mutex;
std::function<void(std::uint8_t*)> uuid_source;

}  // namespace

void uuid_generate_v4(std::uint8_t out[16]) {
  {
    std::lock_guard<std::mutex> lock(uuid_mutex);
    if (uuid_source) {
      uuid_source(out);
      return;
    }
  }
  uuid_t id;
  uuid_generate_random(id);
  for (int i = 0; i < 16; ++i) out[i] = id[i];
}

void set_uuid_source(std::function<void(std::uint8_t out[16])> source) {
  std::lock_guard<std::mutex> lock(uuid_mutex);
  uuid_source = std::move(source);
}

}  // namespace kelvorn
