#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "video/assemble/render.hpp"
#include "video/frames/board.hpp"

/// The finished video filed beside the lesson's other downloads, and the take's record of it.
namespace reva::video::assemble {

/// Where a finished video is filed: the class's lessons folder, and the name before ".mp4".
struct Shelf {
  fs::path folder;
  std::string name;
};

struct Exported {
  std::string video;
  std::string poster;
};
BOOST_DESCRIBE_STRUCT(Exported, (), (video, poster))

struct Finished {
  std::string words;
  frames::Changes changes;
  double seconds = 0;
  VideoFile video;
  std::string poster = "out/poster.jpg";
  std::optional<Exported> exported;
  std::optional<std::string> export_error;
  std::string finished_at;
  std::uint64_t elapsed_ms = 0;

  static constexpr json::Rules json_rules{.defaulted = "exported export_error"};
};
BOOST_DESCRIBE_STRUCT(Finished, (),
                      (words, changes, seconds, video, poster, exported, export_error, finished_at,
                       elapsed_ms))

/// The export folders' free name for a stem and an extension in a folder.
using FreshPath = std::function<fs::path(const fs::path& folder, std::string_view stem,
                                         std::string_view extension)>;

/// Copies `out/final.mp4` and `out/poster.jpg` under a pair of names nothing in the shelf uses;
/// throws `Refusal` with the reason, leaving nothing behind.
Exported export_video(const fs::path& take, const Shelf& shelf, const FreshPath& fresh);

}  // namespace reva::video::assemble
