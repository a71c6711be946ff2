/*
 * Prepares the arguments for the project check and adds findings about diagrams drawn too small.
 * `check_options` turns frame times into the moments to look at, `unreadable` measures each drawn
 * diagram against the least scale, and `with_unreadable` puts its findings into the tool's report.
 * `plate_note` applies the same limit to one frame, but answers with advice for the board. The
 * diagram functions read the record that drawing left in the project, so they must run after the
 * diagrams are drawn.
 */
#include "video/frames/sketch_check.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/core.h>

#include "base/files.hpp"
#include "base/text.hpp"
#include "video/frames/diagrams.hpp"

namespace reva::video::frames {

namespace {

// Shared by `plate_note` and `unreadable`, so that the advice and the error start at the same
// size.
constexpr double least_scale = 0.8;

// Fixed notation keeps exponents out of the argument, and the point stops the stripping of zeros:
// 0.5 gives `0.5`, 1 gives `1`, and 10 would give `10`, not `1`.
std::string fraction(double value) {
  auto out = fmt::format("{:.9f}", value);
  while (!out.empty() && out.back() == '0') out.pop_back();
  while (!out.empty() && out.back() == '.') out.pop_back();
  return out.empty() ? "0" : out;
}

}  // namespace

// An id that matches no script line counts as showing nothing, and so does text that is blank.
bool shows_words(const script::Plan& plan, const script::Frame& frame) {
  for (const auto& id : frame.line_ids) {
    for (const auto& line : plan.script.lines) {
      if (line.id == id) {
        if (!text::is_blank(line.on_screen)) return true;
        break;
      }
    }
  }
  return false;
}

// Looks at each frame twice, halfway and at its settled moment, and names the same moments as
// seconds and as shares of the whole. One frame from 0 to 4 s gives the moments 2 and 3.9 and the
// seeks 0.5 and 0.975.
std::vector<std::string> check_options(const std::vector<FrameTime>& times) {
  const double length = composition_seconds(times);
  std::vector<double> moments;
  for (const auto& time : times) {
    for (const double moment : {millis(time.start + time.duration / 2), settled(time)}) {
      if (std::isfinite(moment) && moment >= 0 && moment <= length) moments.push_back(moment);
    }
  }
  std::sort(moments.begin(), moments.end());
  // `unique` drops only neighbours, hence the sort before it. A frame of 0.2 s needs this, as its
  // middle and its settled moment are both 0.1 s in.
  moments.erase(std::unique(moments.begin(), moments.end()), moments.end());
  std::vector<std::string> seeks;
  // With a length of 0 the seek is 0, which avoids dividing by zero.
  for (const double moment : moments)
    seeks.push_back(fraction(length > 0 ? std::clamp(moment / length, 0.0, 1.0) : 0));
  return {"--at=" + secs(moments),
          fmt::format("--caption-zone=x0=0;y0={:.2f};x1=1;y1=1;severity=error;seek={}", 0.83,
                      text::join(seeks, ","))};
}

// The start counts and the end doesn't, so a finding on the border of two frames belongs to the
// later one alone. A finding without a time counts for no frame.
std::size_t errors_in(const std::vector<hyperframes::Finding>& findings, const FrameTime& time) {
  return static_cast<std::size_t>(
      std::count_if(findings.begin(), findings.end(), [&](const hyperframes::Finding& finding) {
        return hyperframes::blocking(finding) && finding.time && *finding.time >= time.start &&
               *finding.time < time.end();
      }));
}

Plates plates(const fs::path& project) {
  Plates out;
  for (const auto& [id, drawn] : plates_file(project)) {
    if (!drawn.ok) continue;
    if (auto svg = files::try_read(project / "diagrams" / (id + ".svg")))
      out[id] = {std::move(*svg), drawn.width, drawn.height};
  }
  return out;
}

// Returns nothing when the frame has no diagram on record or its diagram is large enough.
// Otherwise the advice goes from the smallest remedy to the largest: drop the on-screen words,
// change the template, start a new take.
std::optional<std::string> plate_note(const fs::path& project, const std::string& frame_id,
                                      bool words, bool other_template) {
  const auto file = plates_file(project);
  const auto found = file.find(frame_id);
  if (found == file.end()) return std::nullopt;
  const auto& drawn = found->second;
  if (!drawn.ok) {
    return fmt::format("The diagram couldn't be drawn ({}), so its source shows instead.",
                       drawn.error.value_or("mermaid refused it"));
  }
  const double w = drawn.width;
  const double h = drawn.height;
  // A width or height that isn't positive gives no usable scale, so such a diagram gets one of the
  // last two notes.
  const bool sized = w > 0 && h > 0;
  if (sized && plate_scale(w, h, words) >= least_scale) return std::nullopt;
  // Measures again as if the frame had no words, so this advice is given only where following it
  // is enough.
  if (words && sized && plate_scale(w, h, false) >= least_scale) {
    return "Give this frame's line no on-screen words so the diagram has the stage to itself, "
           "where it reads large "
           "enough, or start a new take.";
  }
  if (other_template) {
    return "Nothing at the board draws this diagram larger. Put the frame on another template to "
           "show its lines' "
           "words in its place, which costs nothing, or start a new take.";
  }
  return "Nothing changed at the board draws this diagram larger: start a new take, and give "
         "leaving it out as your "
         "reason.";
}

std::vector<hyperframes::Finding> unreadable(const fs::path& project, const script::Plan& plan,
                                             const std::vector<FrameTime>& times) {
  const auto file = plates_file(project);
  std::vector<hyperframes::Finding> out;
  // Frames and times are paired by index, and the smaller count keeps both lookups in range.
  const auto count = std::min(plan.storyboard.frames.size(), times.size());
  for (std::size_t i = 0; i < count; ++i) {
    const auto& frame = plan.storyboard.frames[i];
    if (frame.template_ != script::Template::Diagram) continue;
    const auto found = file.find(frame.id);
    if (found == file.end() || !found->second.ok) continue;
    const auto& drawn = found->second;
    // The scale depends on whether words share the stage, so the same diagram can pass in one
    // frame and fail in another.
    const double scale = plate_scale(drawn.width, drawn.height, shows_words(plan, frame));
    if (scale >= least_scale) continue;
    // The message takes 22 px as the label size at scale 1 and rounds down: a scale of 0.5 reads
    // as 11 px. The time is the middle of the frame, so that `errors_in` counts the finding there.
    out.push_back({.area = "vellacord",
                   .code = "diagram_unreadable",
                   .severity = "error",
                   .message = fmt::format(
                       "The diagram is too large to read on its plate{}: its labels would be about "
                       "{} px, under the 18 px a video needs",
                       drawn.swapped ? ", even drawn left to right" : "",
                       static_cast<long>(std::floor(scale * 22))),
                   .selector = "#" + frame.id,
                   .time = millis(times[i].start + times[i].duration / 2)});
  }
  return out;
}

hyperframes::CheckReport with_unreadable(hyperframes::CheckReport report,
                                         const std::vector<hyperframes::Finding>& findings) {
  if (findings.empty()) return report;
  report.ok = false;
  report.errors += findings.size();
  // The diagram findings go ahead of the tool's own. They join after `read_check` has shortened
  // its list, so they don't use up places in it.
  auto merged = findings;
  merged.insert(merged.end(), report.findings.begin(), report.findings.end());
  report.findings = std::move(merged);
  return report;
}

}  // namespace reva::video::frames
