#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include <boost/describe.hpp>

#include "base/files.hpp"
#include "base/json.hpp"

/// What the desk has of the video tools: the Node, HyperFrames, headless shell and FFmpeg it
/// finds, what it installed itself by its marker files, and the toolchain the video pipeline
/// runs with. Nothing is cached: every call looks at the disk and the machine again.
namespace reva::video::tools {

/// The facts of the machine that discovery needs.
struct Machine {
  /// Of this moment: the desk's program search list and home folder.
  static Machine current();

  std::vector<fs::path> search_dirs;
  std::optional<fs::path> home;
};

struct NodeFound {
  fs::path node;
  std::string version;
  /// npm's `npm-cli.js`.
  fs::path npm;
  /// "desk" for the desk's own Node, else "found".
  std::string source;
};

struct ChromeFound {
  fs::path path;
  std::string version;
  std::string source;
  /// Where it lies, as the learner reads it.
  std::string place;
};

struct FfmpegFound {
  fs::path path;
  /// "unknown" when it cannot be read.
  std::string version;
  std::optional<fs::path> ffprobe;

  /// Whether it makes a take's video: a video is measured against its voice with ffprobe before
  /// it is kept.
  bool makes_videos() const { return ffprobe.has_value(); }
};

namespace hyperframes {
struct Installed {};
struct Stale {
  std::string reason;
};
struct Missing {};
}  // namespace hyperframes
using HyperframesState =
    std::variant<hyperframes::Missing, hyperframes::Stale, hyperframes::Installed>;

struct Found {
  std::optional<NodeFound> node;
  /// The version of the first Node that answered and was too old.
  std::optional<std::string> too_old;
  HyperframesState hyperframes;
  std::optional<ChromeFound> chrome;
  std::optional<FfmpegFound> ffmpeg;
};

/// Written once a headless shell was installed and started.
struct ChromeMarker {
  std::string build;
  std::string path;
};
BOOST_DESCRIBE_STRUCT(ChromeMarker, (), (build, path))

/// Written once HyperFrames was installed and answered with its version.
struct HyperframesMarker {
  std::string version;
  std::optional<std::string> lock_sha256;

  static constexpr json::Rules json_rules{.defaulted = "lock_sha256"};
};
BOOST_DESCRIBE_STRUCT(HyperframesMarker, (), (version, lock_sha256))

/// The pinned HyperFrames package list: its `package.json` and `package-lock.json`.
struct Pin {
  /// The list built into the desk.
  static Pin built_in();
  /// Of its `package-lock.json`.
  std::string lock_sha() const;

  std::string manifest;
  std::string lock;
};

/// What the video pipeline runs its tools with.
struct Toolchain {
  fs::path node;
  /// HyperFrames' entry script, run with `node`.
  fs::path entry;
  fs::path chrome;
  /// The home folder that HyperFrames runs with.
  fs::path home;
  std::optional<fs::path> ffmpeg;
  std::optional<fs::path> ffprobe;
};

Found discover(const fs::path& data_dir, const Machine& machine, const std::optional<Pin>& pin);

std::optional<std::tuple<unsigned, unsigned, unsigned>> node_version(std::string_view answer);
std::optional<std::string> ffmpeg_version(std::string_view answer);
HyperframesState hyperframes_state(const fs::path& data_dir, const std::optional<Pin>& pin);
std::optional<ChromeFound> find_chrome(const fs::path& data_dir,
                                       const std::optional<fs::path>& home);

/// Replaces the marker whole; an error text when it could not.
std::optional<std::string> write_marker(const fs::path& file, const ChromeMarker& record);
std::optional<std::string> write_marker(const fs::path& file, const HyperframesMarker& record);
/// Removes what an install that a kill cut off left: its downloads, and markers not yet put in
/// place. Gives how many. For a start, before any install runs.
std::size_t sweep_unfinished(const fs::path& data_dir);

/// The toolchain, or the sentence that says which tool is missing.
std::variant<Toolchain, std::string> toolchain_from(const fs::path& data_dir, const Found& found);

}  // namespace reva::video::tools
