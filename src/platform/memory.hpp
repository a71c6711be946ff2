#pragma once

#include <string_view>

namespace reva::platform {

/// Gives the pages that the heap holds free back to the system. Start-up frees much of what it
/// reads, and an idle desk would otherwise keep those pages for as long as it runs.
void release_free_memory();

/// Has each block of a megabyte or more mapped on its own, so that freeing it gives it back to the
/// system. Left to itself, the allocator takes a large block that was freed as the size to keep in
/// its heaps from then on, and after a restore's buffers a thread's heap holds tens of megabytes
/// that no trim gives back. Call it at start-up.
void map_large_blocks();

/// Lets the system take back the whole pages that hold `bytes`, which must be read-only data of
/// the program's own file, such as the files built into it. Touched again, they are read from the
/// file once more, so what they hold stays the same; only the desk's own memory shrinks.
void release_program_pages(std::string_view bytes);

}  // namespace reva::platform
