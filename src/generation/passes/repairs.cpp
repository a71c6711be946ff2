/*
 * Rewrites a lesson body that failed a check, either section by section or as a whole. The section
 * repairs split the body, replace entries of the split in place and rebuild the text, so a section
 * they skip keeps its place. Thin and stock-worded sections each get a call of their own, and a
 * repair that kept no answer throws rather than hand back the same text. Missing hints are asked
 * for together, and one bad hint fails that whole repair. Condensing and correcting send the full
 * body and return the answer as it comes.
 */
#include "generation/passes/repairs.hpp"

#include <map>

#include "base/lists.hpp"
#include "base/text.hpp"
#include "generation/lesson/checks.hpp"
#include "generation/lesson/sections.hpp"
#include "generation/lesson/shape.hpp"
#include "generation/prompts.hpp"
#include "generation/prose/tells.hpp"
#include "generation/schema.hpp"

namespace reva::generator {
namespace {

using std::to_string;

// The share of its words that a section must keep when stock phrases are taken out, so that an
// answer which mostly cuts is refused.
constexpr std::size_t min_kept_percent = 70;

/// The length to ask for. It starts above the floor, since agents tend to fall short.
struct WordWindow {
  // A floor of 400 gives a low of 400 + 100 = 500 and a high of 500 + 250 = 750.
  explicit WordWindow(std::size_t floor) : low(floor + floor / 4), high(low + low / 2) {}

  // Must stay declared before `high`, which is computed from it: members are initialized in the
  // order of declaration.
  std::size_t low;
  std::size_t high;
};

// Takes the one section out of the agent's answer and hands over the old section with it, so that
// the reading hint can be kept. Whether the result is good enough to use is for the caller to
// decide.
std::string rewritten_section(const LessonJob& job, std::string_view section,
                              std::string_view request, std::chrono::seconds timeout) {
  return lesson_shape::keep_hint(section, extract_single_section(job.write(request, timeout)));
}

std::string deepen_prompt(const LessonJob& job, std::string_view lesson_title,
                          std::string_view body, std::string_view title, std::string_view section,
                          WordWindow wanted) {
  // The space belongs to the rule, so the prompt has no stray gap when the rule is empty. The
  // title is compared exactly: if that section is renamed, the rule drops out without an error.
  const auto analogy_rule =
      title == "The simple version" ? ' ' + prompt("lesson/repairs/keep-analogy") : "";
  return prompt("lesson/repairs/deepen", {{"CONTEXT", job.context},
                                          {"TITLE", lesson_title},
                                          {"SECTION", title},
                                          {"WORDS", to_string(text::word_count(section))},
                                          {"LOW", to_string(wanted.low)},
                                          {"HIGH", to_string(wanted.high)},
                                          {"MINUTES", to_string(job.budget.session_minutes())},
                                          {"ANALOGY_RULE", analogy_rule},
                                          {"CURRENT", text::trim(section)},
                                          {"BODY", body}});
}

std::string plain_words_prompt(const LessonJob& job, std::string_view title,
                               std::string_view section, const std::vector<prose::Hit>& hits) {
  // The whole lesson can be over the limit of stock words while no one section is.
  const auto finding =
      prose::objection(section).value_or("stock words are spread through the section");
  const auto quoted = [](const prose::Hit& hit) { return '"' + hit.pattern + '"'; };
  return prompt("lesson/repairs/plain-words",
                {{"CONTEXT", job.context},
                 {"SECTION", title},
                 {"FINDING", finding},
                 {"EXPRESSIONS", text::join(lists::map(hits, quoted), ", ")},
                 {"WRITING_RULES", prompt("generation/writing-rules")},
                 {"CURRENT", text::trim(section)}});
}

// The titles become the property names, so each hint is found by its section's title and not by
// its position.
Json section_hints_schema(std::span<const std::string_view> titles) {
  Json::object_t properties;
  for (const auto title : titles) properties.emplace(title, string_schema());
  return object_schema(std::move(properties));
}

}  // namespace

// Deepens sections in lesson order, one at a time, since each gain in length can lower what is
// asked of the sections after it.
std::string expand_course_body(const LessonJob& job, std::string_view title,
                               std::string_view body) {
  auto split = split_course_sections(body);
  // Kept current through the loop, so that later sections need only meet their own floor once the
  // lesson as a whole is long enough.
  auto total_words = text::word_count(body);
  int deepened = 0;
  for (std::size_t index = 0; index < section_count; ++index) {
    std::string& section = split.sections[index];
    const auto words = text::word_count(section);
    // With a scaled floor of 400, a section of 450 words is deepened while the lesson is below its
    // total floor, because 450 is under the low mark of 500. Once the total is reached, the same
    // section is left alone.
    const auto floor = job.budget.scaled(section_min_words[index]);
    const WordWindow wanted{floor};
    // The floors alone do not add up to a whole lesson.
    if (words >= (total_words < job.budget.word_floor() ? wanted.low : floor)) continue;

    // The prompt carries the body as it came in, without the sections that were already deepened
    // in this loop.
    const auto request = deepen_prompt(job, title, body, section_titles[index], section, wanted);
    auto longer = rewritten_section(job, section, request, section_timeout);
    // More words than before is enough: an answer that gained some but still misses the low mark
    // is kept. Since shorter answers are dropped, the total can only grow.
    if (const auto new_words = text::word_count(longer); new_words > words) {
      section = std::move(longer);
      total_words += new_words - words;
      ++deepened;
    }
  }
  if (deepened == 0) {
    throw GenError::review_failed(
        job.context +
        " stayed too thin: the provider returned no longer text for any short section");
  }
  job.report(fmt::format("deepened {} thin section(s)", deepened));
  return rebuild_course_body(split);
}

// Sends the whole body in one call, with the target range and the present depth of its sections.
// The answer is not compared with the old length; both counts only go to the log.
std::string condense_course_body(const LessonJob& job, std::string_view body) {
  const auto words = text::word_count(body);
  const auto request =
      prompt("lesson/repairs/condense", {{"CONTEXT", job.context},
                                         {"WORDS", to_string(words)},
                                         {"LOW", to_string(job.budget.word_target_low())},
                                         {"HIGH", to_string(job.budget.word_target_high())},
                                         {"READING", to_string(job.budget.reading_minutes())},
                                         {"MINUTES", to_string(job.budget.session_minutes())},
                                         {"DEPTH", course_depth_report(body, job.budget)},
                                         {"SHAPE", prompt("lesson/repairs/shape-contract")},
                                         {"BODY", body}});
  auto condensed = job.write(request, whole_body_timeout);
  job.report(
      fmt::format("condensed the lesson from {} to {} words", words, text::word_count(condensed)));
  return condensed;
}

std::string write_section_hints(const LessonJob& job, std::string_view body) {
  auto split = split_course_sections(body);
  const auto needed = lesson_shape::missing_hints(section_titles, split.sections);
  const auto request =
      prompt("lesson/repairs/hints", {{"CONTEXT", job.context},
                                      {"SECTIONS", text::join(needed, "; ")},
                                      {"READING", to_string(job.budget.reading_minutes())},
                                      {"BODY", body}});
  // The answer is a map from section title to hint, in a scope of its own apart from the lesson's.
  auto hints = job.ask<std::map<std::string, std::string>>(
      "section-hints", section_hints_schema(needed), request, light_work_timeout);

  for (std::size_t index = 0; index < section_count; ++index) {
    const auto title = section_titles[index];
    // Sections that already have a hint are passed over, or they would end up with two.
    if (!lists::contains(needed, title)) continue;
    // The lookup adds an empty string for a title that the answer left out, so a missing hint
    // meets the same test as a malformed one.
    const auto hint = text::trim(hints[std::string{title}]);
    if (!lesson_shape::parse_hint_line(hint)) {
      throw GenError::review_failed(fmt::format(
          "{}: the provider returned no usable reading hint for {}", job.context, title));
    }
    // The hint goes first, and trimming the start of the section leaves exactly one blank line
    // between the two.
    split.sections[index] = fmt::format("{}\n\n{}", hint, text::trim_start(split.sections[index]));
  }
  job.report(fmt::format("wrote reading hints for {} section(s)", needed.size()));
  return rebuild_course_body(split);
}

std::string clean_course_prose(const LessonJob& job, std::string_view body) {
  auto split = split_course_sections(body);
  int rewritten = 0;
  for (std::size_t index = 0; index < section_count; ++index) {
    std::string& section = split.sections[index];
    // Judged section by section, so a section without a tell costs no call and stays word for
    // word.
    const auto hits = prose::hits(section);
    if (hits.empty()) continue;

    const auto request = plain_words_prompt(job, section_titles[index], section, hits);
    auto plain = rewritten_section(job, section, request, light_work_timeout);
    // Multiplying instead of dividing loses no fraction: a section of 200 words accepts an answer
    // of 140, since 14000 >= 14000, but not one of 139. Only the length is tested here, not
    // whether the tells are gone.
    if (text::word_count(plain) * 100 >= text::word_count(section) * min_kept_percent) {
      section = std::move(plain);
      ++rewritten;
    }
  }
  if (rewritten == 0) {
    throw GenError::review_failed(
        job.context + " still reads like a machine wrote it: no section came back rewritten");
  }
  job.report(fmt::format("rewrote {} section(s) in plain words", rewritten));
  return rebuild_course_body(split);
}

std::string correct_course_body(const LessonJob& job, std::string_view body,
                                std::string_view finding) {
  // The joined titles form a list of headings: for titles A and B the agent sees "## A" and "## B"
  // on lines of their own, in the order the sections must have.
  return job.write(
      prompt("lesson/repairs/correct", {{"CONTEXT", job.context},
                                        {"FINDING", finding},
                                        {"ORDER", "## " + text::join(section_titles, "\n## ")},
                                        {"DEPTH", course_depth_report(body, job.budget)},
                                        {"SHAPE", prompt("lesson/repairs/shape-contract")},
                                        {"BODY", body}}),
      whole_body_timeout);
}

}  // namespace reva::generator
