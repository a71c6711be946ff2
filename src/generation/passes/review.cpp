/*
 * Turns an editor's scores and issues into a verdict, into text for messages, and into the schema
 * that asks for them. The score checks and the schema walk the same described fields, so they
 * agree on which scores exist. The schema and the test for actionable issues likewise share one
 * list of section names.
 */
#include "generation/passes/review.hpp"

#include <algorithm>

#include <fmt/core.h>

#include "base/lists.hpp"
#include "base/text.hpp"
#include "generation/lesson/sections.hpp"
#include "generation/schema.hpp"

namespace reva::generator {
namespace {

constexpr int passing_score = 4;
constexpr int best_score = 5;

struct Score {
  std::string_view key;
  std::uint8_t value;
};

// Expands the described fields into one entry each, in the order of their description. A score
// missing from that description would be neither checked nor asked for.
std::vector<Score> each(const CourseQualityScores& scores) {
  return json::with_fields<CourseQualityScores>([&]<class... Field>(Field...) {
    return std::vector<Score>{{Field::key, scores.*Field::pointer}...};
  });
}

std::string described(const CourseEditorialIssue& issue) {
  return issue.section + ": " + issue.reason;
}

}  // namespace

// Empty means that all scores pass. A coverage_depth of 3 is reported as "coverage depth=3"; a
// score still at its default of 0 fails, and so does one above 5.
std::optional<std::string> CourseQualityScores::validate() const {
  std::vector<std::string> failing;
  for (const auto [key, value] : each(*this)) {
    if (value < passing_score || value > best_score) {
      failing.push_back(fmt::format("{}={}", text::replace_all(key, "_", " "), value));
    }
  }
  if (failing.empty()) return std::nullopt;
  return fmt::format("editor rated the submitted course below the {}/{} quality floor: {}",
                     passing_score, best_score, text::join(failing, ", "));
}

std::uint8_t CourseQualityScores::lowest() const {
  return std::ranges::min(each(*this), {}, &Score::value).value;
}

// One issue with a blank reason or an unknown section makes the whole review unusable for a
// correction. Section names must match exactly.
bool CourseEditorialReview::is_actionable() const {
  const auto sections = issue_sections();
  return !issues.empty() && std::ranges::all_of(issues, [&](const CourseEditorialIssue& issue) {
    return !text::is_blank(issue.reason) && lists::contains(sections, issue.section);
  });
}

std::string CourseEditorialReview::summary() const {
  return scores.validate().value_or("") + "; " + text::join(lists::map(issues, described), "; ");
}

// Issues come first, and the line on low scores is added last, only when there is one.
std::vector<std::string> CourseEditorialReview::notes() const {
  auto notes = lists::map(issues, described);
  if (auto shortfall = scores.validate()) notes.push_back(std::move(*shortfall));
  return notes;
}

std::vector<std::string> issue_sections() {
  std::vector<std::string> sections{section_titles.begin(), section_titles.end()};
  sections.emplace_back("Assessment");
  return sections;
}

Json course_audit_schema() {
  Json::object_t scores;
  // Only the keys matter here, so a default set of scores will do.
  for (const Score& score : each({})) {
    scores.emplace(score.key, Json{{"type", "integer"}, {"minimum", 1}, {"maximum", best_score}});
  }
  Json section = string_schema();
  section["enum"] = issue_sections();
  const Json issue = object_schema({{"section", section}, {"reason", string_schema()}});
  return object_schema({{"scores", object_schema(scores)}, {"issues", array_schema(issue)}});
}

}  // namespace reva::generator
