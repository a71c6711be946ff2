#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/files.hpp"
#include "base/json.hpp"
#include "video/script/plan.hpp"

/// The take's voice: one clip per script line, the manifest that says whose words each clip
/// holds, and the tests of whether a manifest still voices a script.
namespace reva::video::voice {

/// Who voices a take.
struct Narrator {
  std::string engine;
  std::string voice;
  std::string label;
  bool narrator = false;
  std::optional<std::string> note;

  static constexpr json::Rules json_rules{.defaulted = "note"};
};
BOOST_DESCRIBE_STRUCT(Narrator, (), (engine, voice, label, narrator, note))

struct Clip {
  std::string line_id;
  /// "voice/L<NN>.wav", relative to the take folder.
  std::string file;
  double audio_seconds = 0;
  /// The audio and its 0.95 s lead-in.
  double seconds = 0;
  std::string key;
};
BOOST_DESCRIBE_STRUCT(Clip, (), (line_id, file, audio_seconds, seconds, key))

struct Manifest {
  Narrator narrator;
  std::vector<Clip> clips;
  double total_seconds = 0;
  std::uint32_t seconds_min = 0;
  std::uint32_t seconds_max = 0;
};
BOOST_DESCRIBE_STRUCT(Manifest, (), (narrator, clips, total_seconds, seconds_min, seconds_max))

inline constexpr double lead_in_seconds = 0.95;
inline constexpr double hold_seconds = 1.0;

/// 24 hex digits of the narrator and the line's words, white space folded.
std::string key(const Narrator& narrator, std::string_view spoken);
/// Whether a name is one the voice stage writes: "voice/L", digits, ".wav".
bool clip_file(std::string_view name);
/// Nothing when the take has no readable manifest.
std::optional<Manifest> manifest(const fs::path& take);
bool covers(const Manifest& manifest, const script::VideoScript& script, const fs::path& take);
std::map<std::string, double> seconds_by_line(const Manifest& manifest);

}  // namespace reva::video::voice
