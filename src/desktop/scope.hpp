#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "base/files.hpp"

namespace reva::desktop {

/// Patterns below the data folder: "*" stays within one name, and a final "**" is any depth.
using Scope = std::span<const std::string_view>;

/// What a page may load.
inline constexpr std::string_view media_scope[] = {"audio/**", "video/*/*/voice/*.wav",
                                                   "video/*/*/sketch/*.png", "video/*/*/out/*.mp4",
                                                   "video/*/*/out/poster.jpg"};
/// What a page may have the system open.
inline constexpr std::string_view opener_scope[] = {"video/*/*/out/final.mp4"};

/// Where `path` leads once ".." and links are followed, if that is in the scope. It need not exist.
std::optional<fs::path> resolve_in_scope(const fs::path& data_folder, Scope scope,
                                         const fs::path& path);

}  // namespace reva::desktop
