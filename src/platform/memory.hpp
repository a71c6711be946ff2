#pragma once

#include <string_view>

namespace reva::platform {

/// Has every heap give back what is freed at its top beyond a little, as it is freed. Left to
/// itself, a heap keeps as much at its top as the largest block the desk has freed, up to 64 MB
/// each, and the heaps of threads keep their tops even when asked for their pages.
void keep_heaps_lean();

/// Gives the pages that the heap holds free back to the system. Start-up and the tasks, such as
/// an archive's preview and restore, free much of what they read, and the desk would
/// otherwise keep those pages for as long as it runs.
void release_free_memory();

/// Lets the system take back the whole pages that hold `bytes`, which must be read-only data of
/// the program's own file, such as the files built into it. Touched again, they are read from the
/// file once more, so what they hold stays the same; only the desk's own memory shrinks.
void release_program_pages(std::string_view bytes);

}  // namespace reva::platform
