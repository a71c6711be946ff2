// The rules of the script's lines: their ids, chapters and words, their sources and visuals.

#include <set>

#include "base/text.hpp"
#include "video/lesson/text.hpp"
#include "video/script/findings.hpp"

namespace reva::video::script::checking {
namespace {

using Ids = std::set<std::string, std::less<>>;

/// The part kind a visual may name, and whether it must name one.
std::pair<std::optional<std::string_view>, bool> ref_rule(VisualKind kind) {
  // An empty first value means the kind takes no ref at all. Card and List may go without one, but
  // a ref they do give must be a callout.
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

// Shown text of up to three words may echo the speech, which leaves room for short labels. From
// four words on, it is reported when the spoken words contain it as a run.
bool repeats_narration(std::string_view on_screen, std::string_view spoken) {
  const auto shown = lesson::words_of(on_screen);
  return shown.size() >= 4 && lesson::contains_run(lesson::words_of(spoken), shown);
}

// Section and URL are trimmed first, so a value of spaces counts as missing. What is required
// depends on the source kind, and a field the kind doesn't use is not looked at.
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
        findings.add(at, fmt::format("The lesson has no section \"{}\".", text::quoted(section)));
      }
      break;
    case SourceKind::Primary:
      if (url.empty()) {
        findings.add(at, "A primary-source line gives the source's URL.");
      } else if (!context.lesson.cites(url)) {
        findings.add(at, "The URL is not one the lesson cites; use only its listed sources.");
      }
      break;
    // An analogy may leave its section out, but one it does name must exist in the lesson.
    case SourceKind::Analogy:
      if (!section.empty() && !context.lesson.section_index(section)) {
        findings.add(at, fmt::format("The lesson has no section \"{}\".", text::quoted(section)));
      }
      break;
  }
}

// The ref is checked for every kind of visual; the rules after the early return hold for quotes
// alone.
void check_visual(const Line& line, const CheckContext& context, Findings& findings) {
  const auto& at = line.id;
  const auto kind = line.visual.kind;
  const auto ref = text::trimmed(line.visual.ref.value_or(""));
  const auto [may_name, needs_ref] = ref_rule(kind);
  if (ref.empty() && needs_ref) {
    findings.add(at, fmt::format("A {} visual names the lesson's part it shows.", name(kind)));
  }
  if (!ref.empty()) {
    // Takes the part before the colon, so "diagram:2" gives "diagram". Without a colon, find
    // returns npos and the whole ref is compared, leaving the lesson lookup to judge it.
    const auto ref_kind = text::trim(std::string_view{ref}.substr(0, ref.find(':')));
    if (!may_name || ref_kind != *may_name) {
      findings.add(at,
                   fmt::format("A {} visual can't show \"{}\".", name(kind), text::quoted(ref)));
    } else if (!context.lesson.resolves(ref)) {
      findings.add(at,
                   fmt::format("\"{}\" is not in the lesson's list of parts.", text::quoted(ref)));
    }
  }
  if (kind != VisualKind::Quote) return;
  if (line.visual.ref) {
    if (const auto source_url = context.lesson.resource_url(*line.visual.ref)) {
      // The line's URL must equal the URL of the resource the ref names, apart from outer white
      // space and trailing slashes. When the lesson returns no URL for the ref, this comparison is
      // skipped.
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

}  // namespace

// Walks the lines once in speaking order. The returned runs can name a chapter twice, so a caller
// can't take them for a list of distinct chapters.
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
      // A line with an unknown chapter leaves the runs untouched, so lines in a, unknown, a still
      // count as one run of a.
      findings.add(at, fmt::format("The line's chapter \"{}\" is not in the chapter list.",
                                   text::quoted(line.chapter)));
    } else if (runs.empty() || runs.back() != line.chapter) {
      // The chapter differs from the last run, so finding it earlier means it was left and taken
      // up again. Chapters a, a, b, a make the runs a, b, a, and the fourth line is reported.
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
    // Empty on-screen text counts zero words and passes here; check_visual is what demands words
    // for a quote.
    if (const auto shown = word_count(line.on_screen); shown > 12) {
      findings.add(at, fmt::format("The on-screen text has {} words; at most 12.", shown));
    }
    if (repeats_narration(line.on_screen, line.spoken)) {
      findings.add(at, "The on-screen text repeats the narration; label or show instead.");
    }
    findings.writing_of(line.spoken, "The spoken text", at);
    findings.writing_of(line.on_screen, "The on-screen text", at);
    // Both texts are tested together so that a line quoting the check in each gets one finding.
    // That is why the flag is set by hand here instead of through quote_of, which adds a finding
    // per text.
    if (findings.quotes(line.spoken) || findings.quotes(line.on_screen)) {
      findings.quoted();
      findings.add(at, fmt::format("The line {}", repeats_check));
    }
    check_source(line, context, findings);
    check_visual(line, context, findings);
  }
  return runs;
}

}  // namespace reva::video::script::checking
