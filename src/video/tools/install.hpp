#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "video/tools/discovery.hpp"
#include "video/tools/installs.hpp"

/// What the install of the desk's own Node knows of the packages it is made of.
namespace reva::video::tools {

/// The registry's Node package for this platform; none where it serves no Node of the desk's
/// release for it.
std::optional<std::string> node_package_here();

/// The named Node package and npm, as a lock file's text pins them; none when it pins either
/// otherwise than at the desk's releases or without a SHA-512.
std::optional<NodePackages> pinned_node(std::string_view lock, std::string_view node_package);

/// Where the registry serves a package's tarball.
std::string tarball_url(std::string_view registry, const PinnedPackage& package);

/// The release of npm that lies beside the desk's own Node.
inline constexpr std::string_view npm_release = "11.19.0";

}  // namespace reva::video::tools
