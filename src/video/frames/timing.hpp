#pragma once

#include <string>
#include <vector>

#include "video/script/plan.hpp"
#include "video/voice/manifest.hpp"

/// The one time line of a video, set by its narration: each line holds its clip and a second
/// more, lines follow each other in script order, and a frame spans its lines.
namespace reva::video::frames {

struct LineTime {
  std::string id;
  double start = 0;
  /// When its voice starts and its words appear.
  double cue = 0;
  double end = 0;
};

struct FrameTime {
  std::string id;
  double start = 0;
  double duration = 0;
  std::vector<LineTime> lines;

  /// Its start plus its duration, to the millisecond.
  double end() const;
};

/// One time per storyboard frame. Throws `Refusal` for an unvoiced line or a frame's bad line.
std::vector<FrameTime> timing(const script::Plan& plan, const voice::Manifest& manifest);
/// The latest frame end; 0 with no frames.
double composition_seconds(const std::vector<FrameTime>& times);
/// The moment a frame's snapshot shows: 0.1 s before its end, never before its start.
double settled(const FrameTime& time);

}  // namespace reva::video::frames
