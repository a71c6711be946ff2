#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <boost/describe.hpp>

#include "base/files.hpp"
#include "video/tools/discovery.hpp"

/// The video tools as the learner's settings show them: four rows with what is found, what an
/// install would download and the room it needs; and removing all that the desk installed.
namespace reva::video::tools {

struct Component {
  /// A row for a tool that is there.
  static Component here(std::string id, std::string label, std::string required,
                        std::string version, const fs::path& path, std::string source,
                        std::string why);

  std::string id;
  std::string label;
  bool found = false;
  std::optional<std::string> version;
  std::optional<std::string> path;
  std::string required;
  /// "desk", "found", or empty when not found.
  std::string source;
  std::uint64_t download_bytes = 0;
  std::uint64_t disk_bytes = 0;
  /// "none", "download", "install" or "system".
  std::string action;
  std::string why;
  std::optional<std::string> guide;
};
BOOST_DESCRIBE_STRUCT(Component, (),
                      (id, label, found, version, path, required, source, download_bytes,
                       disk_bytes, action, why, guide))

struct VideoTools {
  bool ready = false;
  /// Node, HyperFrames, Chrome's headless shell and FFmpeg, in that order.
  std::vector<Component> components;
  std::uint64_t download_bytes = 0;
  std::uint64_t disk_bytes = 0;
  std::optional<std::uint64_t> disk_free_bytes;
  std::uint64_t room_needed_bytes = 0;
  std::string dir;
  bool dir_used = false;
  std::string hyperframes_version;
  std::string node_version;
  bool installing = false;
};
BOOST_DESCRIBE_STRUCT(VideoTools, (),
                      (ready, components, download_bytes, disk_bytes, disk_free_bytes,
                       room_needed_bytes, dir, dir_used, hyperframes_version, node_version,
                       installing))

/// The free space beside the data left for the desk's own data.
inline constexpr std::uint64_t reserve_bytes = 1'000'000'000;

VideoTools summarize(const fs::path& data_dir, const Found& found);
/// Free bytes of the disk under the nearest existing folder of the path.
std::optional<std::uint64_t> free_bytes(const fs::path& path);
/// Removes the markers first, then all of `video-tools`; the sentence of what could not go.
std::optional<std::string> remove(const fs::path& data_dir);

}  // namespace reva::video::tools
