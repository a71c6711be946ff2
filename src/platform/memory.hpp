#pragma once

namespace reva::platform {

/// Gives the pages that the heap holds free back to the system. Start-up frees much of what it
/// reads, and an idle desk would otherwise keep those pages for as long as it runs.
void release_free_memory();

}  // namespace reva::platform
