#include "platform/memory.hpp"

#ifdef __APPLE__
#include <malloc/malloc.h>
#else
#include <malloc.h>
#endif

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace reva::platform {

namespace {
/// Below this, what is freed at the top of a heap waits there for the next use.
constexpr int kept_at_top_bytes = 1 << 20;

/// Under a sanitizer the heap is the sanitizer's own: the system allocator's heaps, which the
/// functions below tune and trim, hold nothing of the desk's, and a trim of them from a task's
/// thread was seen to crash inside the system allocator.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool system_heap = false;
#else
constexpr bool system_heap = true;
#endif
}  // namespace

void keep_heaps_lean() {
#ifndef __APPLE__
  // Also fixes the size from which a block is mapped on its own, which otherwise grows with it.
  if constexpr (system_heap) mallopt(M_TRIM_THRESHOLD, kept_at_top_bytes);
#endif
}

void release_free_memory() {
  if constexpr (!system_heap) return;
#ifdef __APPLE__
  malloc_zone_pressure_relief(nullptr, 0);
#else
  malloc_trim(0);
#endif
}

void release_program_pages(std::string_view bytes) {
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto first = reinterpret_cast<std::uintptr_t>(bytes.data());
  // Only the pages that lie wholly within: of the others nothing is known here.
  const auto begin = (first + page - 1) / page * page;
  const auto end = (first + bytes.size()) / page * page;
  // Advice: if it is refused, the desk only holds a little more.
  if (begin < end) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

}  // namespace reva::platform
