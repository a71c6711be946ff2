/*
 * Builds the text of the prompts for a take's planning passes. A pass function such as review or
 * repair writes its own block and a short task, then hands both to Material::compose, which puts
 * the brief, the lesson's parts and the lesson in front of them. The passes change one part of the
 * plan or another, but their tasks ask for the whole plan back. Material holds two references, so
 * the brief and the lesson must outlive it.
 */
#include "video/prompt.hpp"

#include <cmath>

#include <fmt/format.h>

#include "base/text.hpp"
#include "video/script/schema.hpp"
#include "video/skill.hpp"
#include "video/tier.hpp"

namespace reva::video::prompt {
namespace {

using lesson::OpeningKind;

// Bounds the raw text that repair quotes back; an answer that parsed is shown in full.
constexpr std::size_t shown_answer_chars = 20000;
constexpr std::string_view in_own_words = "its wording overlaps material the video may not repeat";

// `how` starts with the wording for a statement, which has to become a question. Question and
// Learner replace it, as the one is a question already and the other keeps to the learner's line.
// With `reword_opening` set, each wording carries the reason, so the model is told why the
// source's words are barred.
std::string opening_line(const take::TakeBrief& brief) {
  const bool reword = brief.reword_opening;
  std::string_view kind;
  std::string how = reword ? fmt::format(
                                 "turned into the question it answers, in your own words, "
                                 "not the lesson's: {}",
                                 in_own_words)
                           : "turned into the question it answers, in the lesson's words";
  switch (brief.opening.kind) {
    case OpeningKind::Question:
      kind = "the lesson's own question";
      how = reword ? fmt::format("asked in your own words, not the lesson's: {}", in_own_words)
                   : "asked close to the lesson's words";
      break;
    case OpeningKind::FramingLine: kind = "the line the lesson frames itself with"; break;
    case OpeningKind::FirstLine: kind = "the lesson's first line"; break;
    case OpeningKind::Title: kind = "the lesson's title"; break;
    case OpeningKind::Learner:
      kind = "the line the learner wrote for it";
      how = reword
                ? fmt::format("kept to the learner's meaning in your own words: {}", in_own_words)
                : "spoken as the learner wrote it";
      break;
  }
  return fmt::format("- The video opens with {}, {}: \"{}\"\n", kind, how, brief.opening.text);
}

std::string brief_lines(const take::TakeBrief& brief) {
  const auto& row = tier::row(brief.tier);
  std::string lines = "# The brief\n\n";
  lines += fmt::format("- Lesson: \"{}\", written for a {} learner, who has finished it.\n",
                       brief.lesson_title, brief.level);
  lines += fmt::format("- Video: a {}, {} long, at most {} frames.\n", text::lower(row.label),
                       row.length_words(), row.frames_max);
  lines += opening_line(brief);
  if (brief.focus_section) {
    lines += fmt::format("- Focus: \"{}\" takes about half the video.\n", *brief.focus_section);
  }
  if (!brief.shares.empty()) {
    lines += "- Each section's share of the video:\n";
    for (const auto& share : brief.shares) {
      // A share is a fraction, so 0.254 shows as 25%. Each is rounded by itself, and the figures
      // need not add up to 100: three sections of a third show 33% each.
      lines += fmt::format("  - {}: {}%\n", share.title,
                           static_cast<std::int64_t>(std::round(share.share * 100)));
    }
  }
  if (brief.bans.empty()) {
    lines += "- Bans: none.\n";
  } else {
    // check_bans later looks for each ban in `bans_checked` and reports one that is paraphrased or
    // left out.
    lines += "- Bans. Keep every one, and copy each into `bans_checked` word for word:\n";
    for (const auto& ban : brief.bans) lines += fmt::format("  - {}\n", ban);
  }
  if (const auto& rejection = brief.rejection) {
    lines += fmt::format(
        "- This is a new take. The learner turned down take {} at the {} and said: \"{}\". Make "
        "this take answer that.\n",
        rejection->take_no, rejection->stage, rejection->reason);
  }
  return lines + "\n";
}

std::string fenced_json(const Json& value) {
  return "```json\n" + json::pretty(json::Sorted<Json>{value}) + "\n```\n";
}

}  // namespace

// The order is fixed: brief, parts, lesson, `extra`, task, then the schema if the runner needs it.
// An empty `extra` adds neither text nor blank lines. The ends of the lesson and of `extra` are
// trimmed, so the headings stay one blank line apart however those texts end.
std::string Material::compose(std::string_view extra, std::string_view task) const {
  std::string prompt = brief_lines(brief);
  const auto parts = lesson.catalogue();
  prompt += "# The lesson's parts\n\n";
  prompt += parts.empty()
                ? "The lesson has no diagrams, code, callouts or listed sources to point at.\n"
                : "Point only at these:\n" + parts;
  prompt += fmt::format("\n# The lesson\n\n{}\n", text::trim_end(lesson.markdown));
  if (!extra.empty()) prompt += fmt::format("\n{}\n", text::trim_end(extra));
  prompt += fmt::format("\n# Your task\n\n{}\n", task);
  // This runner gets the schema inside the prompt and is asked for bare JSON; for another runner
  // the prompt ends with the task.
  if (brief.runner == agents::RunnerId::CodexCli) {
    prompt +=
        "\n# The answer's format\n\nAnswer with one JSON object that matches this JSON "
        "Schema, and nothing before or after it:\n\n" +
        fenced_json(script::plan_schema());
  }
  return prompt;
}

std::string plan_block(std::string_view heading, const script::Plan& plan) {
  return fmt::format("# {}\n\n```json\n{}\n```\n", heading, json::pretty(plan));
}

std::string review(const Material& material, const script::Plan& plan) {
  return material.compose(plan_block("The plan to review", plan),
                          "Review the plan through every lens at once, fix what fails, and return "
                          "the whole plan.");
}

std::string lens(const Material& material, const script::Plan& plan, std::uint32_t number) {
  return material.compose(
      plan_block("The plan to review", plan),
      fmt::format("Review the plan through the {} lens only, fix what fails under it, and return "
                  "the whole plan.",
                  text::lower(skill::lens(number).name)));
}

// The estimate is rounded to whole seconds, so 94.6 reads as 95, while the limit is printed as it
// stands. The note starts with a newline because plan_block ends right after its closing fence.
std::string trim(const Material& material, const script::Plan& plan, const script::Length& length) {
  const auto note = fmt::format(
      "\n# Length\n\nVellacord's estimate puts the script at {} s. This video may take at most {} "
      "s, and a trim brings it there.\n",
      static_cast<std::int64_t>(std::nearbyint(length.seconds)), length.seconds_max);
  return material.compose(plan_block("The plan to trim", plan) + note,
                          "Trim the plan as the trim section says, and return the whole plan.");
}

// Shows the refused answer in the best form at hand: the parsed JSON first, else the raw text cut
// to 20000 characters, else a sentence saying that nothing came back. If both `answer` and `raw`
// are given, `raw` is ignored.
std::string repair(const Material& material, const std::optional<Json>& answer,
                   const std::optional<std::string>& raw,
                   const std::vector<script::Problem>& problems) {
  std::string shown = "The stage returned nothing.";
  if (answer) {
    shown = fenced_json(*answer);
  } else if (raw) {
    shown = fmt::format("```\n{}\n```\n", text::first_chars(*raw, shown_answer_chars));
  }
  std::string found;
  for (const auto& problem : problems) {
    found += problem.at ? fmt::format("- {}: {}\n", *problem.at, problem.message)
                        : fmt::format("- {}\n", problem.message);
  }
  return material.compose(
      fmt::format("# The answer Vellacord's check refused\n\n{}\n\n# What the check found\n\n{}",
                  shown, found),
      "Fix every problem the check found and return the whole plan.");
}

std::string revise(const Material& material, const script::Plan& plan,
                   const std::vector<take::Mark>& marks) {
  std::string marked = "# The lines the learner marked\n\n";
  for (const auto& mark : marks) {
    const auto line = std::ranges::find(plan.script.lines, mark.line_id, &script::Line::id);
    // A mark whose id matches no line is still listed, with empty quotes in place of the spoken
    // text, so the learner's note reaches the prompt.
    marked += fmt::format("- {}: \"{}\"\n  The learner's note: \"{}\"\n", mark.line_id,
                          line == plan.script.lines.end() ? "" : line->spoken, mark.note);
  }
  return material.compose(plan_block("The plan", plan) + "\n" + marked,
                          "Revise only the marked lines, as their notes ask, and return the whole "
                          "plan.");
}

}  // namespace reva::video::prompt
