#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "video/frames/timing.hpp"
#include "video/run/tool.hpp"
#include "video/tools/discovery.hpp"
#include "video/voice/manifest.hpp"

/// A take's clips laid into one narration at their lines' cues, and brought to -16 LUFS by FFmpeg.
namespace reva::video::assemble {

struct Loudness {
  double input_lufs = 0;
  double output_lufs = 0;
  double true_peak_db = 0;
  std::string mode = "linear";
};
BOOST_DESCRIBE_STRUCT(Loudness, (), (input_lufs, output_lufs, true_peak_db, mode))

struct LoudnormReport {
  std::string normalization_type;
  double input_i = 0;
  double input_tp = 0;
  double input_lra = 0;
  double input_thresh = 0;
  double target_offset = 0;
  double output_i = 0;
  double output_tp = 0;
};

/// One clip's bytes and the moment it starts.
struct Placement {
  std::string bytes;
  double start = 0;
};

/// The clips laid into silence, in the first clip's format. Throws `Refusal` with a short text.
std::string narration_bed(const std::vector<Placement>& placements, double seconds);
/// Writes `project/audio/narration.wav` of the take; throws `Failed`.
Loudness mix(const fs::path& take, const voice::Manifest& manifest,
             const tools::Toolchain& toolchain, const std::vector<frames::FrameTime>& times,
             double seconds, const agents::job::StopReceiver& stop, const agents::job::Sink& sink);
std::optional<LoudnormReport> loudnorm_report(const std::vector<std::string>& lines);
/// The correction filter for a gain in dB.
std::string gained(double gain);
/// FFmpeg in the take's folder; the run of a success, or throws `Failed`.
run::ToolRun ffmpeg(const tools::Toolchain& toolchain, const fs::path& take, std::string label,
                    std::vector<std::string> arguments, const agents::job::StopReceiver& stop,
                    const agents::job::Sink& sink);

}  // namespace reva::video::assemble
