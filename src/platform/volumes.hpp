#pragma once

#include <vector>

#include "base/files.hpp"

namespace reva::platform {

/// The root folders of the mounted drives, memory sticks among them.
std::vector<fs::path> volumes();

}  // namespace reva::platform
