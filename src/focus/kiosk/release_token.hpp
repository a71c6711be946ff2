#pragma once

#include <optional>
#include <vector>

#include "platform/volumes.hpp"

namespace reva::kiosk {

/// The way out that needs no working desk: a file named "vellacord-unlock" or "kvt-unlock" in the
/// home folder, the temporary folder, the root of a volume or a folder directly below that root.
/// While one is there, nothing locks and nothing rings.
std::optional<fs::path> release_token(const std::vector<fs::path>& volumes = platform::volumes());

}  // namespace reva::kiosk
