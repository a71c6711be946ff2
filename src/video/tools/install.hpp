#pragma once

#include <optional>
#include <string>

#include "video/tools/discovery.hpp"
#include "video/tools/installs.hpp"

/// Installing the video tools under the desk's data folder: its own Node, the pinned HyperFrames
/// and Chrome's headless shell, with FFmpeg only looked for. Nothing half done counts as
/// installed: a tool's marker is removed before it is touched and written once it was checked.
namespace reva::video::tools::install {

/// Where the desk's own Node comes from, and the digest of the checksum list it trusts.
struct NodeSource {
  /// Of the build; an empty digest trusts no list.
  static NodeSource built_in();

  std::string origin;
  std::string list_sha256;
};

/// The release archive of this platform.
struct NodeRelease {
  std::string archive;
  std::uint64_t bytes = 0;
};
std::optional<NodeRelease> node_release_here();

/// The host named to the learner as the source of the desk's Node.
inline constexpr std::string_view node_site = "nodejs.org";

/// The whole install, in order; a failed step is recorded, and a stop is answered.
std::optional<Halted> all(Install& install, const Machine& machine, const std::optional<Pin>& pin,
                          const NodeSource& source);

OrHalt<NodeFound> node(Install& install, const Found& found, const NodeSource& source);
std::optional<Halted> hyperframes(Install& install, const Found& found, const NodeFound& node,
                                  const std::optional<Pin>& pin);
std::optional<Halted> chrome(Install& install, const Found& found, const NodeFound& node);

/// The archive's digest in a checksum list that must be the trusted one. Throws `Refusal` with
/// the learner's sentence when the list is another or names no such archive.
std::string expected_node_hash(std::string_view list, std::string_view archive,
                               std::string_view pinned);

}  // namespace reva::video::tools::install
