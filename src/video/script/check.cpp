/*
 * Tests a plan against its rules and gives back either its measured length or the list of
 * problems. The checks share one Findings and add to it without stopping at the first problem, so
 * a single repair prompt can name them together. Their order matters in places: check_lines yields
 * the runs that check_chapter_order needs, the length is measured before it is judged, and
 * check_whole comes last because it depends on whether a quote was already found.
 */
#include "video/script/check.hpp"

#include <cmath>
#include <set>

#include <fmt/format.h>

#include "base/text.hpp"
#include "video/script/findings.hpp"

namespace reva::video::script {
namespace {

using namespace checking;
using Ids = std::set<std::string, std::less<>>;

void check_title(const VideoScript& script, Findings& findings) {
  // A blank title is reported as missing, without a word count; 8 words pass and 9 don't.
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
    // The first chapter with an id is accepted; each later one with the same id is reported.
    if (!seen.insert(at).second) findings.add(at, "Two chapters share this id.");
    if (text::is_blank(chapter.title)) findings.add(at, "The chapter has no title.");
    findings.writing_of(chapter.title, "The chapter title", at);
    findings.quote_of(chapter.title, fmt::format("The chapter title {}", repeats_check), at);
  }
}

void check_hook(const VideoScript& script, Findings& findings) {
  if (script.lines.empty()) findings.add({}, "The script has no lines.");
  // With no lines this return is not taken, so an empty script gets two problems: no lines, and a
  // hook that names none.
  if (!script.lines.empty() && script.lines.front().id == script.hook_line_id) return;
  const bool later = std::ranges::any_of(
      script.lines, [&](const Line& line) { return line.id == script.hook_line_id; });
  if (later) {
    findings.add(script.hook_line_id, "The hook must be the first line.");
  } else {
    findings.add({}, "hook_line_id names no line of the script.");
  }
}

void check_empty_chapters(const VideoScript& script, Findings& findings) {
  for (const auto& chapter : script.chapters) {
    if (std::ranges::none_of(script.lines,
                             [&](const Line& line) { return line.chapter == chapter.id; })) {
      findings.add(chapter.id, "The chapter has no lines.");
    }
  }
}

// `listed` is the script's chapter order cut down to the chapters in `runs`. With chapters a, b,
// c, runs of a, c match, while runs of c, a are reported. A chapter without lines is left to
// check_empty_chapters.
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

// Both sides are folded before they are compared, so a difference that fold removes doesn't count.
// An entry of `bans_checked` that matches no ban is not reported.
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
    // Problems name a cut by its place, counted from 1, so index 0 is "cut 1".
    const auto at = fmt::format("cut {}", n + 1);
    if (cut.line_ids.empty()) findings.add(at, "The cut names no lines.");
    for (const auto& id : cut.line_ids) {
      // Tested before the lookup, as the hook's id can be among the lines and would pass there.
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
  // The running time goes to the nearest second, but the excess is rounded up: 12.2 s over needs
  // cuts of 13 s, and 12 would fall short.
  findings.add({}, fmt::format("The script runs {} s, more than {}% over the {} s this video may "
                               "take. Rank cuts that save at least {} s, or shorten lines.",
                               static_cast<std::int64_t>(std::nearbyint(measure.seconds)),
                               std::llround((trim_factor - 1) * 100), measure.seconds_max,
                               static_cast<std::int64_t>(std::ceil(measure.trim->over_seconds))));
}

void check_whole(const Plan& plan, Findings& findings) {
  // This catch-all can't say where the quote stands, so it is skipped once another check has
  // reported one. It walks the plan as JSON and so also reaches text outside the script.
  if (findings.any_quote()) return;
  std::vector<std::string> texts;
  every_text::walk(json::to_value(plan), texts);
  if (std::ranges::any_of(texts, [&](const std::string& text) { return findings.quotes(text); })) {
    findings.add({}, fmt::format("Some text in the plan {}", repeats_check));
  }
}

}  // namespace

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
