// The rules of the storyboard's frames: their ids, templates and the lines they carry.

#include <map>
#include <set>

#include "base/text.hpp"
#include "video/script/findings.hpp"
#include "video/tier.hpp"

namespace reva::video::script::checking {
namespace {

using Ids = std::set<std::string, std::less<>>;

/// The visual kind a frame template carries.
VisualKind carried_by(Template frame) {
  // Title and Chapter frames both take Title visuals, so a Chapter frame over a Card line is
  // reported in check_frames.
  switch (frame) {
    case Template::Title:
    case Template::Chapter: return VisualKind::Title;
    case Template::Card: return VisualKind::Card;
    case Template::Quote: return VisualKind::Quote;
    case Template::List: return VisualKind::List;
    case Template::Diagram: return VisualKind::Diagram;
    case Template::Code: return VisualKind::Code;
  }
  return VisualKind::Title;
}

}  // namespace

// Findings accumulate without an early return: a frame can draw several, and the whole-plan
// comparison at the end still runs when the storyboard is empty.
void check_frames(const Plan& plan, const CheckContext& context, Findings& findings) {
  const auto& frames = plan.storyboard.frames;
  const auto& row = tier::row(context.tier);
  if (frames.empty()) {
    findings.add({}, "The storyboard has no frames.");
  } else if (frames.size() > row.frames_max) {
    findings.add({}, fmt::format("The storyboard has {} frames; a {} has at most {}.",
                                 frames.size(), text::lower(row.label), row.frames_max));
  }
  // Points into the plan's own lines, so nothing is copied. When two lines share an id the later
  // one wins here; check_lines reports the duplicate.
  std::map<std::string, const Line*, std::less<>> lines;
  for (const auto& line : plan.script.lines) lines[line.id] = &line;
  Ids seen;
  std::vector<std::string> carried;
  for (std::size_t n = 0; n < frames.size(); ++n) {
    const auto& frame = frames[n];
    const auto& at = frame.id;
    if (!valid_id(at)) {
      findings.add(at, "A frame id starts with a letter and holds only letters, digits, - and _.");
    }
    if (!seen.insert(at).second) findings.add(at, "Two frames share this id.");
    if (frame.line_ids.empty()) findings.add(at, "The frame carries no lines.");
    if (n > 0 && frame.template_ == Template::Title) {
      findings.add(at, "Only the first frame may be a title frame.");
    }
    if (frame.template_ == Template::List &&
        (frame.line_ids.size() < 2 || frame.line_ids.size() > 4)) {
      findings.add(at, "A list frame carries two to four lines, one item each.");
    }
    if (word_count(frame.notes) > 40) findings.add(at, "The frame's notes run past 40 words.");
    findings.writing_of(frame.notes, "The frame's notes", at);
    findings.quote_of(frame.notes, fmt::format("The frame's notes {}", repeats_check), at);
    // A line without a ref counts as a value of its own. A Code frame over one line with "code:1"
    // and one with no ref therefore holds two entries and is reported.
    std::set<std::optional<std::string>> refs;
    for (const auto& id : frame.line_ids) {
      carried.push_back(id);
      const auto found = lines.find(id);
      if (found == lines.end()) {
        findings.add(at, fmt::format("The frame carries \"{}\", which is not a line.", id));
        // There is no visual to compare, but the unknown id is already in the carried list, so the
        // comparison after the loop fails as well.
        continue;
      }
      const auto& visual = found->second->visual;
      if (visual.kind != carried_by(frame.template_)) {
        findings.add(at, fmt::format("Line {} is a {} visual on a {} frame.", id, name(visual.kind),
                                     name(frame.template_)));
      }
      // Trimming makes "code:1" and "code:1 " the same ref.
      refs.insert(visual.ref.transform([](const std::string& ref) { return text::trimmed(ref); }));
    }
    if ((frame.template_ == Template::Diagram || frame.template_ == Template::Code) &&
        refs.size() > 1) {
      findings.add(at, "A diagram or code frame shows one ref.");
    }
  }
  std::vector<std::string> spoken;
  for (const auto& line : plan.script.lines) spoken.push_back(line.id);
  // Comparing the two sequences whole catches a missing, repeated, unknown or misplaced line at
  // once. Lines a, b, c under frames [a, c] and [b] give a, c, b, which differs.
  if (carried != spoken)
    findings.add({}, "The frames must carry every line once, in speaking order.");
}

}  // namespace reva::video::script::checking
