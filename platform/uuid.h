// Random (version 4) UUIDs, behind a seam so that tests can fix them.
#pragma once

#include <cstdint>
#include <functional>

namespace kelvorn {

// Fills out[16] with a new random UUID: the system's generator (libuuid), or the
// source a test installed.
void uuid_generate_v4(std::uint8_t out[16]);

// Replaces the generator; an empty function restores the system's.
void set_uuid_source(std::function<void(std::uint8_t out[16])> source);

class ScopedUuid {
 public:
  explicit ScopedUuid(std::function<void(std::uint8_t out[16])> source) { set_uuid_source(std::move(source)); }
  ~ScopedUuid() { set_uuid_source(nullptr); }
  ScopedUuid(const ScopedUuid&) = delete;
  ScopedUuid& operator=(const ScopedUuid&) = delete;
};

}  // namespace kelvorn
