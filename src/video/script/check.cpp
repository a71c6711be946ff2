#include "video/script/check.hpp"

#include <cmath>
#include <map>
#include <set>

#include <fmt/format.h>

#include "base/text.hpp"
#include "base/unicode.hpp"
#include "generation/prose/tells.hpp"
#include "video/lesson/text.hpp"
#include "video/tier.hpp"

namespace reva::video::script {
namespace {

using namespace std::string_literals;
using Ids = std::set<std::string, std::less<>>;

constexpr std::string_view dash_finding =
    "uses a dash; break the clause with a comma, a colon or a full stop";
constexpr std::string_view repeats_check =
    "repeats words from the lesson's knowledge check, which never appears in a video; say it "
    "another way or drop it.";

bool is_dash(char32_t c) { return c >= 0x2012 && c <= 0x2015; }

/// The visual kind a frame template carries.
VisualKind carried_by(Template frame) {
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

/// The part kind a visual may name, and whether it must name one.
std::pair<std::optional<std::string_view>, bool> ref_rule(VisualKind kind) {
  switch (kind) {
    case VisualKind::Title: return {std::nullopt, false};
    case VisualKind::Card:
    case VisualKind::List: return {"callout", false};
    case VisualKind::Diagram: return {"diagram", true};
    case VisualKind::Code: return {"code", true};
    case VisualKind::Quote: return {"resource", true};
  }
  return {std::nullopt, false};
}

std::string without_trailing_slashes(std::string_view url) {
  while (url.ends_with('/')) url.remove_suffix(1);
  return std::string{url};
}

bool repeats_narration(std::string_view on_screen, std::string_view spoken) {
  const auto shown = lesson::words_of(on_screen);
  return shown.size() >= 4 && lesson::contains_run(lesson::words_of(spoken), shown);
}

/// Collects findings, and remembers whether the knowledge check was quoted anywhere.
class Findings {
 public:
  explicit Findings(const CheckContext& context) : context_(context) {}

  void add(std::optional<std::string> at, std::string message) {
    found_.push_back({std::move(at), std::move(message)});
  }
  void writing_of(std::string_view text, std::string_view part,
                  const std::optional<std::string>& at) {
    if (auto finding = writing(text)) add(at, fmt::format("{} {}.", part, *finding));
  }
  bool quotes(std::string_view text) const { return context_.check.quoted_in(text); }
  void quote_of(std::string_view text, std::string_view message,
                const std::optional<std::string>& at) {
    if (!quotes(text)) return;
    quoted_ = true;
    add(at, std::string{message});
  }
  void quoted() { quoted_ = true; }

  bool any_quote() const { return quoted_; }
  std::vector<Problem> take() { return std::move(found_); }
  bool empty() const { return found_.empty(); }

 private:
  const CheckContext& context_;
  std::vector<Problem> found_;
  bool quoted_ = false;
};

void check_title(const VideoScript& script, Findings& findings) {
  if (text::is_blank(script.title)) {
    findings.add({}, "The video has no title.");
  } else if (word_count(script.title) >= 9) {
    findings.add({}, "The title is longer than 8 words.");
  }
  findings.writing_of(script.title, "The title", {});
  findings.quote_of(
      script.title,
      "The title repeats words from the lesson's knowledge check; say it another way.", {});
}

void check_chapters(const VideoScript& script, Findings& findings) {
  if (script.chapters.empty()) findings.add({}, "The script has no chapters.");
  Ids seen;
  for (const auto& chapter : script.chapters) {
    const auto& at = chapter.id;
    if (!valid_id(at)) {
      findings.add(at,
                   "A chapter id starts with a letter and holds only letters, digits, - and _.");
    }
    if (!seen.insert(at).second) findings.add(at, "Two chapters share this id.");
    if (text::is_blank(chapter.title)) findings.add(at, "The chapter has no title.");
    findings.writing_of(chapter.title, "The chapter title", at);
    findings.quote_of(chapter.title, fmt::format("The chapter title {}", repeats_check), at);
  }
}

void check_hook(const VideoScript& script, Findings& findings) {
  if (script.lines.empty()) findings.add({}, "The script has no lines.");
  if (!script.lines.empty() && script.lines.front().id == script.hook_line_id) return;
  const bool later = std::ranges::any_of(
      script.lines, [&](const Line& line) { return line.id == script.hook_line_id; });
  if (later) {
    findings.add(script.hook_line_id, "The hook must be the first line.");
  } else {
    findings.add({}, "hook_line_id names no line of the script.");
  }
}

void check_source(const Line& line, const CheckContext& context, Findings& findings) {
  const auto& at = line.id;
  const auto section = text::trimmed(line.source.section.value_or(""));
  const auto url = text::trimmed(line.source.url.value_or(""));
  switch (line.source.kind) {
    case SourceKind::Lesson:
    case SourceKind::Simplified:
      if (section.empty()) {
        findings.add(at, "A lesson or simplified line names its section.");
      } else if (!context.lesson.section_index(section)) {
        findings.add(at, fmt::format("The lesson has no section \"{}\".", section));
      }
      break;
    case SourceKind::Primary:
      if (url.empty()) {
        findings.add(at, "A primary-source line gives the source's URL.");
      } else if (!context.lesson.cites(url)) {
        findings.add(at, "The URL is not one the lesson cites; use only its listed sources.");
      }
      break;
    case SourceKind::Analogy:
      if (!section.empty() && !context.lesson.section_index(section)) {
        findings.add(at, fmt::format("The lesson has no section \"{}\".", section));
      }
      break;
  }
}

void check_visual(const Line& line, const CheckContext& context, Findings& findings) {
  const auto& at = line.id;
  const auto kind = line.visual.kind;
  const auto ref = text::trimmed(line.visual.ref.value_or(""));
  const auto [may_name, needs_ref] = ref_rule(kind);
  if (ref.empty() && needs_ref) {
    findings.add(at, fmt::format("A {} visual names the lesson's part it shows.", name(kind)));
  }
  if (!ref.empty()) {
    const auto ref_kind = text::trim(std::string_view{ref}.substr(0, ref.find(':')));
    if (!may_name || ref_kind != *may_name) {
      findings.add(at, fmt::format("A {} visual can't show \"{}\".", name(kind), ref));
    } else if (!context.lesson.resolves(ref)) {
      findings.add(at, fmt::format("\"{}\" is not in the lesson's list of parts.", ref));
    }
  }
  if (kind != VisualKind::Quote) return;
  if (line.visual.ref) {
    if (const auto source_url = context.lesson.resource_url(*line.visual.ref)) {
      const bool matches = line.source.kind == SourceKind::Primary && line.source.url &&
                           without_trailing_slashes(text::trim(*line.source.url)) ==
                               without_trailing_slashes(*source_url);
      if (!matches)
        findings.add(at, "A quote's source is primary, with the URL of the source its ref names.");
    }
  }
  if (text::is_blank(line.on_screen)) {
    findings.add(at, "A quote shows the words it quotes on screen.");
  } else if (!context.lesson.has_words(line.on_screen)) {
    findings.add(at, "A quote shows only words the lesson quotes, exactly as it has them.");
  }
}

/// The chapters in the order the lines take them, a chapter again for each new run.
std::vector<std::string> check_lines(const VideoScript& script, const CheckContext& context,
                                     Findings& findings) {
  Ids chapters;
  for (const auto& chapter : script.chapters) chapters.insert(chapter.id);
  Ids seen;
  std::vector<std::string> runs;
  for (const auto& line : script.lines) {
    const auto& at = line.id;
    if (!valid_id(at)) {
      findings.add(at, "A line id starts with a letter and holds only letters, digits, - and _.");
    }
    if (!seen.insert(at).second) findings.add(at, "Two lines share this id.");
    if (!chapters.contains(line.chapter)) {
      findings.add(
          at, fmt::format("The line's chapter \"{}\" is not in the chapter list.", line.chapter));
    } else if (runs.empty() || runs.back() != line.chapter) {
      if (std::ranges::find(runs, line.chapter) != runs.end()) {
        findings.add(at, "A chapter's lines must be consecutive.");
      }
      runs.push_back(line.chapter);
    }
    const auto spoken_words = word_count(line.spoken);
    if (spoken_words == 0) {
      findings.add(at, "The line has nothing to say.");
    } else if (spoken_words > 30) {
      findings.add(at, fmt::format("The line has {} spoken words; split it, at most 30 a line.",
                                   spoken_words));
    }
    if (const auto shown = word_count(line.on_screen); shown > 12) {
      findings.add(at, fmt::format("The on-screen text has {} words; at most 12.", shown));
    }
    if (repeats_narration(line.on_screen, line.spoken)) {
      findings.add(at, "The on-screen text repeats the narration; label or show instead.");
    }
    findings.writing_of(line.spoken, "The spoken text", at);
    findings.writing_of(line.on_screen, "The on-screen text", at);
    if (findings.quotes(line.spoken) || findings.quotes(line.on_screen)) {
      findings.quoted();
      findings.add(at, fmt::format("The line {}", repeats_check));
    }
    check_source(line, context, findings);
    check_visual(line, context, findings);
  }
  return runs;
}

void check_empty_chapters(const VideoScript& script, Findings& findings) {
  for (const auto& chapter : script.chapters) {
    if (std::ranges::none_of(script.lines,
                             [&](const Line& line) { return line.chapter == chapter.id; })) {
      findings.add(chapter.id, "The chapter has no lines.");
    }
  }
}

void check_chapter_order(const VideoScript& script, const std::vector<std::string>& runs,
                         Findings& findings) {
  std::vector<std::string> listed;
  for (const auto& chapter : script.chapters) {
    if (std::ranges::find(runs, chapter.id) != runs.end()) listed.push_back(chapter.id);
  }
  if (listed != runs) findings.add({}, "The lines take the chapters out of their listed order.");
}

void check_notes(const VideoScript& script, Findings& findings) {
  for (const auto& note : script.still_open) {
    findings.writing_of(note, "A still-open note", {});
    findings.quote_of(note, fmt::format("A still-open note {}", repeats_check), {});
  }
}

void check_bans(const VideoScript& script, const CheckContext& context, Findings& findings) {
  Ids kept;
  for (const auto& ban : script.bans_checked) kept.insert(fold(ban));
  for (const auto& ban : context.bans) {
    if (!kept.contains(fold(ban))) {
      findings.add({}, fmt::format("The ban \"{}\" is not in bans_checked.", text::trim(ban)));
    }
  }
}

void check_cuts(const VideoScript& script, Findings& findings) {
  Ids lines;
  for (const auto& line : script.lines) lines.insert(line.id);
  for (std::size_t n = 0; n < script.cuts.size(); ++n) {
    const auto& cut = script.cuts[n];
    const auto at = fmt::format("cut {}", n + 1);
    if (cut.line_ids.empty()) findings.add(at, "The cut names no lines.");
    for (const auto& id : cut.line_ids) {
      if (id == script.hook_line_id) {
        findings.add(at, "The hook is never cut.");
      } else if (!lines.contains(id)) {
        findings.add(at, fmt::format("The cut names \"{}\", which is not a line.", id));
      }
    }
    if (text::is_blank(cut.why)) {
      findings.add(at, "The cut doesn't say why.");
    } else {
      findings.writing_of(cut.why, "Its reason", at);
    }
    findings.quote_of(cut.why, fmt::format("Its reason {}", repeats_check), at);
  }
}

void check_length(const Length& measure, bool length_rule, Findings& findings) {
  if (!length_rule || !measure.trim || measure.trim->enough) return;
  findings.add({}, fmt::format("The script runs {} s, more than 10% over the {} s this video may "
                               "take. Rank cuts that save at least {} s, or shorten lines.",
                               static_cast<std::int64_t>(std::nearbyint(measure.seconds)),
                               measure.seconds_max,
                               static_cast<std::int64_t>(std::ceil(measure.trim->over_seconds))));
}

void check_frames(const Plan& plan, const CheckContext& context, Findings& findings) {
  const auto& frames = plan.storyboard.frames;
  const auto& row = tier::row(context.tier);
  if (frames.empty()) {
    findings.add({}, "The storyboard has no frames.");
  } else if (frames.size() > row.frames_max) {
    findings.add({}, fmt::format("The storyboard has {} frames; a {} has at most {}.",
                                 frames.size(), text::lower(row.label), row.frames_max));
  }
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
    std::set<std::optional<std::string>> refs;
    for (const auto& id : frame.line_ids) {
      carried.push_back(id);
      const auto found = lines.find(id);
      if (found == lines.end()) {
        findings.add(at, fmt::format("The frame carries \"{}\", which is not a line.", id));
        continue;
      }
      const auto& visual = found->second->visual;
      if (visual.kind != carried_by(frame.template_)) {
        findings.add(at, fmt::format("Line {} is a {} visual on a {} frame.", id, name(visual.kind),
                                     name(frame.template_)));
      }
      refs.insert(visual.ref.transform([](const std::string& ref) { return text::trimmed(ref); }));
    }
    if ((frame.template_ == Template::Diagram || frame.template_ == Template::Code) &&
        refs.size() > 1) {
      findings.add(at, "A diagram or code frame shows one ref.");
    }
  }
  std::vector<std::string> spoken;
  for (const auto& line : plan.script.lines) spoken.push_back(line.id);
  if (carried != spoken)
    findings.add({}, "The frames must carry every line once, in speaking order.");
}

void check_whole(const Plan& plan, Findings& findings) {
  if (findings.any_quote()) return;
  std::vector<std::string> texts;
  every_text::walk(json::to_value(plan), texts);
  if (std::ranges::any_of(texts, [&](const std::string& text) { return findings.quotes(text); })) {
    findings.add({}, fmt::format("Some text in the plan {}", repeats_check));
  }
}

}  // namespace

std::optional<std::string> writing(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (is_dash(unicode::next(text, at))) return std::string{dash_finding};
  }
  for (const auto piece : text::words(text)) {
    if (piece.find_first_not_of('-') == std::string_view::npos) return std::string{dash_finding};
  }
  std::vector<std::string> hard;
  for (const auto& hit : prose::hits(text)) {
    if (hit.hard) hard.push_back(fmt::format("\"{}\"", hit.pattern));
  }
  if (hard.empty()) return std::nullopt;
  return fmt::format("reads like a machine wrote it: {}; say it in plain words",
                     text::join(hard, ", "));
}

bool valid_id(std::string_view text) {
  if (text.empty() || text.size() > 40 || !ascii::is_alpha(text.front())) return false;
  return std::ranges::all_of(text,
                             [](char c) { return ascii::is_alnum(c) || c == '-' || c == '_'; });
}

void every_text::walk(const Json& value, std::vector<std::string>& texts) {
  if (value.is_string()) {
    texts.push_back(value.get<std::string>());
  } else if (value.is_array()) {
    for (const auto& item : value) walk(item, texts);
  } else if (value.is_object()) {
    for (const auto& [key, member] : value.items()) {
      if (key != "bans_checked") walk(member, texts);
    }
  }
}

Checked check(const Plan& plan, const CheckContext& context, bool length_rule) {
  const auto& script = plan.script;
  Findings findings{context};
  check_title(script, findings);
  check_chapters(script, findings);
  check_hook(script, findings);
  const auto runs = check_lines(script, context, findings);
  check_empty_chapters(script, findings);
  check_chapter_order(script, runs, findings);
  check_notes(script, findings);
  check_bans(script, context, findings);
  check_cuts(script, findings);
  const auto measure = length(script, context.tier, context.voiced);
  check_length(measure, length_rule, findings);
  check_frames(plan, context, findings);
  check_whole(plan, findings);
  if (findings.empty()) return measure;
  return findings.take();
}

}  // namespace reva::video::script
