#pragma once

#include <string>
#include <vector>

#include "base/json.hpp"
#include "video/assemble/narration.hpp"
#include "video/assemble/render.hpp"
#include "video/frames/inputs.hpp"
#include "video/hyperframes/check.hpp"

/// The assemble stage: from approved words, a board and a voice to a checked draft video and the
/// record of how it was made.
namespace reva::video::assemble {

struct FrameShots {
  std::string frame_id;
  double midpoint = 0;
  std::string mid;
  double settled = 0;
  std::string end;
};
BOOST_DESCRIBE_STRUCT(FrameShots, (), (frame_id, midpoint, mid, settled, end))

struct Assembly {
  std::string words;
  frames::Changes changes;
  double seconds = 0;
  Loudness narration;
  hyperframes::CheckReport check;
  std::vector<FrameShots> shots;
  VideoFile draft;
  std::string built_at;
  std::uint64_t elapsed_ms = 0;
};
BOOST_DESCRIBE_STRUCT(Assembly, (),
                      (words, changes, seconds, narration, check, shots, draft, built_at,
                       elapsed_ms))

/// Throws `Failed`.
Assembly assemble(const frames::SketchInputs& inputs, const agents::job::StopReceiver& stop,
                  const agents::job::Sink& sink, const Reporter& progress);
/// Throws `Failed` unless the script still has the approved words.
void locked(const frames::SketchInputs& inputs);
/// Whether the stored draft was made from these words and changes, and is still there.
bool current(const fs::path& take, const std::string& words, const frames::Changes& changes);

}  // namespace reva::video::assemble
