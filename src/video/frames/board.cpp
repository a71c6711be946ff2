/*
 * Lays the learner's board changes over a plan and writes the page of a single frame. The stored
 * plan is never altered: `effective` works on a copy, and the other functions only read theirs.
 * `with_template` doesn't ask whether a template fits, so `template_refuses` has to be asked
 * separately.
 */
#include "video/frames/board.hpp"

#include <algorithm>

#include "base/files.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "video/failed.hpp"
#include "video/frames/pages.hpp"
#include "video/frames/sketch_check.hpp"
#include "video/script/length.hpp"

namespace reva::video::frames {

namespace {

// What a template makes of its lines: the visual kind they get, and the one reference prefix that
// may stay. An empty prefix keeps no reference.
struct Shape {
  script::VisualKind kind;
  std::string_view keeps;
};

Shape shape_of(script::Template which) {
  using enum script::Template;
  using V = script::VisualKind;
  switch (which) {
    case Title: return {V::Title, ""};
    case Chapter: return {V::Title, ""};
    case Card: return {V::Card, "callout"};
    case Quote: return {V::Quote, "resource"};
    case List: return {V::List, "callout"};
    case Diagram: return {V::Diagram, "diagram"};
    case Code: return {V::Code, "code"};
  }
  return {V::Title, ""};
}

// "code:main" gives "code"; without a colon the whole trimmed text is returned. The result is a
// view into the argument.
std::string_view prefix(std::string_view reference) {
  const auto trimmed = text::trim(reference);
  return trimmed.substr(0, trimmed.find(':'));
}

// The pointer leads into the plan, so it holds only while the plan lives and its lines stay put.
const script::Line* line_of(const script::Plan& plan, const std::string& id) {
  const auto& lines = plan.script.lines;
  const auto found = std::find_if(lines.begin(), lines.end(),
                                  [&](const script::Line& line) { return line.id == id; });
  return found == lines.end() ? nullptr : &*found;
}

}  // namespace

script::Plan effective(const script::Plan& plan, const Changes& changes) {
  auto out = plan;
  for (auto& frame : out.storyboard.frames) {
    const auto found = changes.templates.find(frame.id);
    // Lines of an unchanged frame keep their visual as planned.
    if (found == changes.templates.end()) continue;
    frame.template_ = found->second;
    const auto shape = shape_of(found->second);
    for (auto& line : out.script.lines) {
      if (std::find(frame.line_ids.begin(), frame.line_ids.end(), line.id) == frame.line_ids.end())
        continue;
      line.visual.kind = shape.kind;
      // The old reference survives only if the new template can use it: on a card "callout:x"
      // stays and "diagram:x" is cleared, while a title clears both.
      if (line.visual.ref && (shape.keeps.empty() || prefix(*line.visual.ref) != shape.keeps))
        line.visual.ref.reset();
    }
  }
  // Changed words apply to every line they name, whether or not its frame changed template.
  for (auto& line : out.script.lines) {
    if (const auto found = changes.words.find(line.id); found != changes.words.end())
      line.on_screen = found->second;
  }
  return out;
}

script::Plan with_template(const script::Plan& plan, Changes changes, std::size_t index,
                           script::Template which) {
  if (index < plan.storyboard.frames.size()) {
    const auto& frame = plan.storyboard.frames[index];
    // Choosing the plan's own template removes the change instead of storing it, which also brings
    // back the planned visuals and references. `plan` must be the one without changes, or this
    // comparison is made with the wrong template.
    if (frame.template_ == which) {
      changes.templates.erase(frame.id);
    } else {
      changes.templates[frame.id] = which;
    }
  }
  return effective(plan, changes);
}

// Only chapter and title can refuse: a chapter any visible words, a title six or more in one line.
// Words are read from the given plan, so changed ones count only if it is the effective plan. An
// index past the end refuses nothing.
std::optional<std::string> template_refuses(const script::Plan& plan, std::size_t index,
                                            script::Template which) {
  if (index >= plan.storyboard.frames.size()) return std::nullopt;
  for (const auto& id : plan.storyboard.frames[index].line_ids) {
    const auto* line = line_of(plan, id);
    if (!line) continue;
    if (which == script::Template::Chapter && !text::is_blank(line->on_screen)) {
      return "A chapter frame shows its chapter alone, so its lines show no words.";
    }
    if (which == script::Template::Title && script::word_count(text::trim(line->on_screen)) >= 6) {
      return "A title frame's label is at most five words.";
    }
  }
  return std::nullopt;
}

void write_frame(const fs::path& project, const Templates& templates, const FrameContext& context,
                 std::size_t index, const Plates& plates) {
  // The index must lie within the storyboard: `at` throws `std::out_of_range`, which isn't turned
  // into `Failed`.
  const auto& frame = context.plan.storyboard.frames.at(index);
  // A diagram without a plate only gets a note in the log; its page is still written.
  if (frame.template_ == script::Template::Diagram && !plates.contains(frame.id)) {
    if (const auto note = plate_note(project, frame.id, shows_words(context.plan, frame), false)) {
      log::info("frame {}: {}", frame.id, *note);
    }
  }
  // The page is built in full before the file is touched, so a failure in building leaves an
  // earlier page as it was.
  std::string page;
  try {
    page = frame_html(templates, context, index, plates);
  } catch (const std::exception& error) {
    throw Failed(error.what());
  }
  try {
    files::write_whole(project / "frames" / (frame.id + ".html"), page);
  } catch (const std::exception& error) {
    throw Failed(error.what());
  }
}

}  // namespace reva::video::frames
