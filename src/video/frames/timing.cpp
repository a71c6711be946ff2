/*
 * Lays the script's lines end to end on one clock by the length of their voice clips, then gives
 * each storyboard frame the span of its lines. The first pass must cover the whole script, because
 * frames look their lines up in its result.
 */
#include "video/frames/timing.hpp"

#include <cmath>
#include <unordered_map>

#include "base/error.hpp"
#include "video/frames/page_text.hpp"

namespace reva::video::frames {

// Rounded again because the sum can carry a floating-point remainder, which would blur the border
// with the next frame.
double FrameTime::end() const { return millis(start + duration); }

std::vector<FrameTime> timing(const script::Plan& plan, const voice::Manifest& manifest) {
  std::unordered_map<std::string, double> lengths;
  for (const auto& clip : manifest.clips) lengths[clip.line_id] = clip.seconds;

  std::unordered_map<std::string, LineTime> lines;
  double clock = 0;
  for (const auto& line : plan.script.lines) {
    const auto found = lengths.find(line.id);
    // A clip of zero, negative or non-finite length counts as unvoiced, since it would stall or
    // spoil the clock for every later line.
    if (found == lengths.end() || !std::isfinite(found->second) || !(found->second > 0)) {
      throw Refusal("Line {} isn't voiced, so its frame can't be timed.", line.id);
    }
    const double after = (clock + found->second) + voice::hold_seconds;
    lines[line.id] =
        LineTime{line.id, millis(clock), millis(clock + voice::lead_in_seconds), millis(after)};
    // The clock carries the unrounded value, so rounding errors don't add up over a long script.
    clock = after;
  }

  std::vector<FrameTime> out;
  for (const auto& frame : plan.storyboard.frames) {
    FrameTime time{.id = frame.id};
    for (const auto& id : frame.line_ids) {
      const auto found = lines.find(id);
      if (found == lines.end())
        throw Refusal("Frame {} carries {}, which isn't a line.", frame.id, id);
      time.lines.push_back(found->second);
    }
    if (time.lines.empty()) throw Refusal("Frame {} carries no lines.", frame.id);
    // Uses the first and last ids as listed, so a frame's `line_ids` must follow script order for
    // the span to be right.
    time.start = time.lines.front().start;
    time.duration = millis(time.lines.back().end - time.start);
    out.push_back(std::move(time));
  }
  return out;
}

double composition_seconds(const std::vector<FrameTime>& times) {
  double seconds = 0;
  for (const auto& time : times) seconds = std::max(seconds, time.end());
  return seconds;
}

double settled(const FrameTime& time) { return millis(std::max(time.start, time.end() - 0.1)); }

}  // namespace reva::video::frames
