/*
 * Gathers one storyboard frame's material and turns it into the named texts that fill a page. The
 * constructor resolves the frame's lines, time and chapter once; shown, kicker and labels then
 * work from those fields, and slots picks the builder that matches the frame's template. The lines
 * and time fields point into the context's plan and times, and context is itself a reference, so
 * all of these must outlive the draft.
 */
#include "video/frames/content.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/core.h>

#include "base/error.hpp"
#include "base/text.hpp"
#include "base/unicode.hpp"
#include "video/frames/content_parts.hpp"

namespace reva::video::frames {

using namespace drafting;

std::string two_digits(std::uint64_t number) { return fmt::format("{:02}", number); }

namespace {

// The whole trimmed label has to match, in either case: " Pitfall " gives red, while "Pitfalls"
// falls through to amber.
std::string ink_of(std::string_view label) {
  const auto word = text::lower(text::trim(label));
  for (const auto* violet : {"choice", "decision", "tradeoff", "trade-off"}) {
    if (word == violet) return "violet";
  }
  for (const auto* red : {"warning", "pitfall", "careful", "caution", "watch out"}) {
    if (word == red) return "red";
  }
  for (const auto* teal : {"try it", "example", "exercise", "experiment"}) {
    if (word == teal) return "teal";
  }
  return "amber";
}

}  // namespace

Draft::Draft(const FrameContext& context, std::size_t index) : context(context), index(index) {
  const auto& frames = context.plan.storyboard.frames;
  if (index >= frames.size()) throw Refusal("That frame isn't in the storyboard.");
  const auto& frame = frames[index];
  frame_id = frame.id;
  template_ = frame.template_;
  for (const auto& time : context.times) {
    if (time.id == frame.id) {
      // The loop variable hides the member of the same name, so the member has to be reached
      // through this.
      this->time = &time;
      break;
    }
  }
  if (!time) throw Refusal("Frame {} has no time yet.", frame.id);
  for (const auto& id : frame.line_ids) {
    const auto& all = context.plan.script.lines;
    const auto found = std::find_if(all.begin(), all.end(),
                                    [&](const script::Line& line) { return line.id == id; });
    // An id with no line in the script is skipped, so lines can be shorter than the frame's
    // line_ids, or empty.
    if (found != all.end()) lines.push_back(&*found);
  }
  // The first line found decides the chapter. With no lines or an unknown chapter, chapter_no
  // stays 1 and chapter_title stays empty.
  if (!lines.empty()) {
    const auto& chapters = context.plan.script.chapters;
    for (std::size_t i = 0; i < chapters.size(); ++i) {
      if (chapters[i].id == lines.front()->chapter) {
        chapter_no = i + 1;
        chapter_title = chapters[i].title;
        break;
      }
    }
  }
}

// Lines without on-screen words are left out here but stay in the lines field. Cues count from the
// frame's start, and a line that the time entry doesn't list gets 0.
std::vector<Draft::Shown> Draft::shown() const {
  std::vector<Shown> out;
  for (const auto* line : lines) {
    if (text::is_blank(line->on_screen)) continue;
    double cue = 0;
    for (const auto& at : time->lines) {
      if (at.id == line->id) {
        cue = millis(at.cue - time->start);
        break;
      }
    }
    out.push_back({line, cue});
  }
  return out;
}

std::string Draft::element_id(const script::Line& line) const { return frame_id + "-" + line.id; }

// A callout the line refers to outranks its source kind; when none is found, the kind decides.
Kicker Draft::kicker(const script::Line& line) const {
  if (const auto* callout = named(context.lesson.callouts, line.visual.ref, "callout")) {
    return {callout->label, ink_of(callout->label), section_of(line)};
  }
  using enum script::SourceKind;
  switch (line.source.kind) {
    case Primary: {
      std::optional<std::string> detail;
      if (line.source.url && !host(*line.source.url).empty())
        detail = std::string(host(*line.source.url));
      return {"Primary source", "teal", detail};
    }
    case Analogy: return {"An analogy", "violet", std::nullopt};
    case Simplified: return {"Simplified", "plain", section_of(line)};
    case Lesson: break;
  }
  return {"From the lesson", "plain", section_of(line)};
}

std::string Draft::labels() const {
  const auto lines = shown();
  // The code and diagram frames read an empty result as a sign to use their solo layout, so no
  // empty wrapper may come back.
  if (lines.empty()) return {};
  std::string out = "<div class=\"vf-labels\">";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // A lone label carries no number; two are numbered 01 and 02.
    const auto num =
        lines.size() > 1 ? "<span class=\"vf-num\">" + two_digits(i + 1) + "</span>" : "";
    out += fmt::format(
        R"(<div id="{}" class="vf-label vf-in vf-cue" style="--at: {}s">{}<p>{}</p></div>)",
        element_id(*lines[i].line), secs(lines[i].cue), num, words_of(*lines[i].line));
  }
  return out + "</div>";
}

Slots Draft::slots(const Plates& plates) const {
  using enum script::Template;
  switch (template_) {
    case Title: return title();
    case Chapter: return chapter();
    case Card: return card();
    case Quote: return quote();
    case List: return list();
    case Diagram: return diagram(plates);
    case Code: return code();
  }
  return {};
}

}  // namespace reva::video::frames
