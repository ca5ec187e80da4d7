// SPDX-License-Identifier: GPL-3.0-or-later
// The memory of a FAT image: a byte vector whose new elements are the zeros
// calloc hands out. A large FAT (8 MiB for a 32 GiB partition) is mostly
// zero and only its head is ever written: where calloc takes fresh pages from
// the system, they are neither cleared nor touched until an entry is set
// there; where it reuses memory (a program that keeps large blocks in its
// heap, as kelvorn-cli does), it clears them once. Only memory the vector
// takes anew is zero: an image is made at its full size at once, never grown
// back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

namespace kelvorn {

template <class T>
struct ZeroedAllocator {
  using value_type = T;

  ZeroedAllocator() = default;
  template <class U>
  ZeroedAllocator(const ZeroedAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    void* p = std::calloc(n, sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t) noexcept { std::free(p); }

  // A new element without a value is the zero calloc left there.
  template <class U>
  void construct(U*) noexcept {}
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  template <class U>
  bool operator==(const ZeroedAllocator<U>&) const noexcept {
    return true;
  }
};

using FatImageBytes = std::vector<std::uint8_t, ZeroedAllocator<std::uint8_t>>;

}  // namespace kelvorn
