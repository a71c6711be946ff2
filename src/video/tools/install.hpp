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

/// Asks the registry once through the proxy that npm is to use, so that a proxy that refuses its
/// login ends the install before npm asks it over and over, which may lock the learner's account,
/// and one that the desk cannot read, which npm would fail to read after its download began: the
/// failure, naming the proxy and its setting, or nothing where npm may go on, also where no proxy
/// is used.
std::optional<std::string> proxy_refusal(const StopReceiver& stop, const NpmSettings& settings,
                                         std::string_view registry);

/// The release of npm that lies beside the desk's own Node.
inline constexpr std::string_view npm_release = "11.19.0";

}  // namespace reva::video::tools
