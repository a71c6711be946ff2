/*
 * Decides whether a generated lesson meets its requirements and says in words what is wrong when
 * it does not. The checks return nothing on success, or else the first fault they meet, so a
 * caller learns of one problem at a time. The body is judged before the metadata, and its sections
 * are measured before later checks search between them. The depth report instead lists the figures
 * for every section, with the same limits.
 */
#include "generation/lesson/checks.hpp"

#include <algorithm>
#include <set>

#include <fmt/core.h>

#include "base/text.hpp"
#include "generation/lesson/sections.hpp"
#include "generation/lesson/shape.hpp"
#include "generation/prose/tells.hpp"

namespace reva::generator {
namespace {

constexpr std::size_t min_diagrams = 2;
constexpr std::size_t min_instruction_words = 60;

// If the sections can't be measured, that error becomes the finding. Otherwise the first thin
// section in lesson order is reported.
Finding check_sections(std::string_view body, const LessonBudget& budget) {
  const auto counts = course_section_word_counts(body);
  if (!counts) return counts.error();
  for (std::size_t index = 0; index < section_count; ++index) {
    // Section minimums grow with the budget like the totals do: at a scale of 150 percent, a
    // minimum of 100 words becomes 150.
    if (const auto floor = budget.scaled(section_min_words[index]); (*counts)[index] < floor) {
      return fmt::format("course section ## {} is too thin: {} words; at least {} are required",
                         section_titles[index], (*counts)[index], floor);
    }
  }
  return std::nullopt;
}

/// For a body that has all its sections.
Finding check_analogy(std::string_view body) {
  // `validate_course_body` runs `check_sections` first. Without both headings, `find` would give
  // `npos` and the comparison below would mean nothing.
  const auto simple = body.find("## The simple version");
  const auto mechanics = body.find("## Core mechanics");
  if (mechanics < simple) return "course introduces mechanics before the simple foundation";
  // The order test above keeps this subtraction from wrapping around. The phrase must stand before
  // the mechanics heading, in any capitals; further on it does not count.
  if (!text::lower(body.substr(simple, mechanics - simple)).contains("analogy breaks")) {
    return "simple explanation does not state where its analogy breaks";
  }
  return std::nullopt;
}

Finding check_shape(std::string_view body) {
  // All sections without a hint are named in one finding, so a single rewrite can mend them
  // together.
  const auto missing =
      lesson_shape::missing_hints(section_titles, split_course_sections(body).sections);
  if (!missing.empty()) {
    return fmt::format(
        "course sections without a reading hint line: {}; each section must open with a line like "
        "`*~2 min · what to look for and whether to skim*`",
        text::join(missing, ", "));
  }
  if (const auto diagrams = lesson_shape::diagram_count(body); diagrams < min_diagrams) {
    return fmt::format(
        "course has {} mermaid diagram(s); at least {} are required: picture the mental model and "
        "the production scenario",
        diagrams, min_diagrams);
  }
  return std::nullopt;
}

// Adds to the rules for any multiple-choice question that an exit check must name its section and
// its objective.
Finding check_question(const ExitCheck& question) {
  if (auto finding = validate_mcq(question.prompt, question.choices, question.correct_answer,
                                  question.explanation)) {
    return finding;
  }
  if (text::is_blank(question.section) || text::is_blank(question.learning_objective)) {
    return "section and learning_objective must be nonempty";
  }
  return std::nullopt;
}

// An absent deliverable is treated like a blank one. There must be at least one hint, and a single
// blank hint fails the exercise. Instructions of exactly 60 words are enough.
bool is_complete(const Exercise& exercise) {
  return !text::is_blank(exercise.title) &&
         text::word_count(exercise.instructions) >= min_instruction_words &&
         !text::is_blank(exercise.deliverable.value_or("")) && !exercise.hints.empty() &&
         std::ranges::none_of(exercise.hints, text::is_blank);
}

bool is_absolute(const Resource& resource) {
  const auto url = text::trim(resource.url);
  return url.starts_with("https://") || url.starts_with("http://");
}

}  // namespace

// Both totals are inclusive: at 100 percent, a body of 1200 to 2600 words passes them. The finding
// depends on the order of the checks, since only the first one is returned.
Finding validate_course_body(std::string_view body, const LessonBudget& budget) {
  const auto words = text::word_count(body);
  if (words < budget.word_floor()) {
    return fmt::format(
        "course is too thin: only {} words; at least {} are required for a {}-minute lesson", words,
        budget.word_floor(), budget.session_minutes());
  }
  if (auto finding = check_sections(body, budget)) return finding;
  if (auto finding = check_analogy(body)) return finding;
  // Comes after the section minimums, so a body that is too long and also has a thin section is
  // first told about the thin section.
  if (words > budget.word_ceiling()) {
    return fmt::format(
        "course is too long: {} words; at most {} fit the reading time of a {}-minute session, "
        "condense to point form and cut restatement",
        words, budget.word_ceiling(), budget.session_minutes());
  }
  if (auto finding = check_shape(body)) return finding;
  return prose::objection(body);
}

Finding validate_course_metadata(const GeneratedCourse& lesson) {
  if (text::is_blank(lesson.title)) return "course title is empty";
  // The loop below indexes up to `exit_question_count`, so the number has to be right before it
  // starts.
  if (lesson.exit_questions.size() != exit_question_count) {
    return fmt::format("expected {} exit questions, got {}", exit_question_count,
                       lesson.exit_questions.size());
  }
  for (std::size_t index = 0; index < exit_question_count; ++index) {
    // The finding counts from 1, so index 0 is reported as `exit question 1`.
    if (const auto finding = check_question(lesson.exit_questions[index])) {
      return fmt::format("exit question {}: {}", index + 1, *finding);
    }
  }
  // Must come before the exercise is dereferenced in the next check.
  if (!lesson.exercise) return "course is missing structured exercise";
  if (!is_complete(*lesson.exercise)) {
    return fmt::format(
        "structured exercise needs a title, instructions of at least {} words, a nonempty "
        "deliverable and at least one hint",
        min_instruction_words);
  }
  // `all_of` is true for an empty list, so a lesson without resources passes.
  if (!std::ranges::all_of(lesson.resources, is_absolute)) {
    return "resource URL must be absolute HTTP(S)";
  }
  return std::nullopt;
}

Finding validate_generated_course_for(const GeneratedCourse& lesson, const LessonBudget& budget) {
  if (auto finding = validate_course_body(lesson.markdown, budget)) return finding;
  return validate_course_metadata(lesson);
}

Finding validate_mcq(std::string_view prompt, std::span<const std::string> choices,
                     std::string_view correct_answer, std::string_view explanation) {
  if (text::is_blank(prompt)) return "prompt must be nonempty";
  if (choices.size() != choice_count || std::ranges::any_of(choices, text::is_blank)) {
    return "choices must contain exactly four nonempty strings";
  }
  // The set holds trimmed views into `choices`, so two choices that differ only in outer spaces
  // count as one. Capitals do make a difference.
  std::set<std::string_view> distinct;
  for (const auto& choice : choices) distinct.insert(text::trim(choice));
  if (distinct.size() != choice_count) return "the four choices must be distinct";
  // The choices are known to be distinct here, so membership means exactly one match. An answer of
  // `B` fails unless a choice reads `B` in full.
  if (!distinct.contains(text::trim(correct_answer))) {
    return "correct_answer must equal the full text of exactly one choice, not its letter or index";
  }
  if (text::is_blank(explanation)) {
    return "explanation must identify the misconception and correct mental model";
  }
  return std::nullopt;
}

// Judges nothing itself: it sets each count beside its minimum, also for sections that pass.
std::string course_depth_report(std::string_view body, const LessonBudget& budget) {
  auto report = fmt::format("- whole course: {} words, needs at least {} and at most {}",
                            text::word_count(body), budget.word_floor(), budget.word_ceiling());
  const auto counts = course_section_word_counts(body);
  // The line for the whole course is kept even when the sections can't be told apart.
  if (!counts) return report + "\n- sections could not be measured: " + counts.error();
  for (std::size_t index = 0; index < section_count; ++index) {
    const auto words = (*counts)[index];
    const auto floor = budget.scaled(section_min_words[index]);
    // The shortfall is subtracted only when `words` is below `floor`, because the unsigned result
    // would otherwise wrap. With 80 words against 120, it reads `SHORT by about 40 words`.
    report +=
        fmt::format("\n- `## {}`: {} words, needs {}, {}", section_titles[index], words, floor,
                    words < floor ? fmt::format("SHORT by about {} words", floor - words)
                                  : "meets its minimum");
  }
  return report;
}

}  // namespace reva::generator
