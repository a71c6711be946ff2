#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "video/frames/page_text.hpp"
#include "video/frames/timing.hpp"
#include "video/lesson/source.hpp"
#include "video/script/plan.hpp"

/// What each frame template shows of its lines, chapters and lesson parts, every element cued to
/// the moment its line's voice begins.
namespace reva::video::frames {

/// A drawn diagram, at its natural size in CSS pixels.
struct Plate {
  std::string svg;
  double width = 0;
  double height = 0;
};
using Plates = std::map<std::string, Plate>;

/// The pages' view of a take: the plan with the learner's changes laid over it, its lesson and
/// its time line.
struct FrameContext {
  const script::Plan& plan;
  const lesson::LessonSource& lesson;
  const std::vector<FrameTime>& times;
};

struct Kicker {
  std::string text;
  std::string ink;
  std::optional<std::string> detail;
};

/// One frame's material.
class Draft {
 public:
  /// Throws `Refusal` when the index is beyond the storyboard or the frame has no time.
  Draft(const FrameContext& context, std::size_t index);

  Slots slots(const Plates& plates) const;
  Kicker kicker(const script::Line& line) const;
  std::string labels() const;

  std::vector<const script::Line*> lines;
  std::uint64_t chapter_no = 1;
  std::string chapter_title;
  const FrameContext& context;
  std::string frame_id;
  const FrameTime* time = nullptr;
  std::size_t index = 0;
  script::Template template_ = script::Template::Title;

 private:
  struct Shown {
    const script::Line* line;
    double cue;
  };
  std::vector<Shown> shown() const;
  std::string element_id(const script::Line& line) const;
  Slots title() const;
  Slots chapter() const;
  Slots card() const;
  Slots quote() const;
  Slots list() const;
  Slots diagram(const Plates& plates) const;
  Slots code() const;
};

/// Two digits at least: 1 gives "01".
std::string two_digits(std::uint64_t number);

}  // namespace reva::video::frames
