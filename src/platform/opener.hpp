#pragma once

#include <chrono>
#include <stop_token>
#include <string>

#include "base/files.hpp"

/// Hands things to the learner's own programs, which outlive the desk, without waiting for them.
namespace reva::platform {

void open_url(const std::string& url);
void open_path(const fs::path& path);
/// Shows the file in the file manager. Waits up to `patience`, or until `stop`, to learn that the
/// system has none to show it with, and then refuses, naming the folder.
void reveal(const fs::path& path, std::stop_token stop = {},
            std::chrono::milliseconds patience = std::chrono::minutes{1});

}  // namespace reva::platform
