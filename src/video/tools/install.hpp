#pragma once

#include <optional>
#include <string>

#include "video/tools/discovery.hpp"
#include "video/tools/installs.hpp"

/// What the install of the desk's own Node knows of the Node release.
namespace reva::video::tools {

/// The release archive of this platform.
struct NodeRelease {
  std::string archive;
  std::uint64_t bytes = 0;
};
std::optional<NodeRelease> node_release_here();

/// The host named to the learner as the source of the desk's Node.
inline constexpr std::string_view node_site = "nodejs.org";

/// The archive's digest in a checksum list that must be the trusted one. Throws `Refusal` with
/// the learner's sentence when the list is another or names no such archive.
std::string expected_node_hash(std::string_view list, std::string_view archive,
                               std::string_view pinned);

}  // namespace reva::video::tools
