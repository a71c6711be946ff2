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

void release_free_memory() {
#ifdef __APPLE__
  malloc_zone_pressure_relief(nullptr, 0);
#else
  malloc_trim(0);
#endif
}

void map_large_blocks() {
#ifndef __APPLE__
  // Fixed, the threshold stays; so does the heaps' own trim threshold, at its default.
  constexpr int large_block_bytes = 1 << 20;
  mallopt(M_MMAP_THRESHOLD, large_block_bytes);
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
