#pragma once

#include <string>

#include "base/files.hpp"

/// Hands things to the learner's own programs, without waiting for them.
namespace reva::platform {

void open_url(const std::string& url);
void open_path(const fs::path& path);
/// Shows the file in the file manager.
void reveal(const fs::path& path);

}  // namespace reva::platform
