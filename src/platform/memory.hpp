#pragma once

#include <string_view>

namespace reva::platform {

/// Gives the pages that the heap holds free back to the system. Start-up frees much of what it
/// reads, and an idle desk would otherwise keep those pages for as long as it runs.
void release_free_memory();

/// Lets the system take back the whole pages that hold `bytes`, which must be read-only data of
/// the program's own file, such as the files built into it. Touched again, they are read from the
/// file once more, so what they hold stays the same; only the desk's own memory shrinks.
void release_program_pages(std::string_view bytes);

}  // namespace reva::platform
