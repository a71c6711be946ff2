/*
 * Decides whether a day's quiz material can be read back, by parsing it and discarding the result.
 * Settings are parsed according to the prefix of their key, and attempts are followed through
 * their rounds to the saved work. One unreadable piece makes the answer false for the whole day,
 * while a day with no quiz material passes.
 */
#include "legacy/quizzes.hpp"

#include <algorithm>
#include <set>

#include "base/lists.hpp"
#include "domain/assessments/records.hpp"
#include "storage/legacy_lessons.hpp"

namespace reva::storage::primary_import {
namespace {

namespace assessments = domain::assessments;

// Serves only as a shape to parse against; no code here reads the fields. Keep the description
// below in step with the members.
struct LegacyQuizResultItem {
  std::int64_t question_id = 0;
  std::string prompt;
  std::string kind;
  std::string user_answer;
  std::string feedback;
  std::string correct_answer;
  std::string explanation;
  std::optional<bool> correct;
  bool returns_tomorrow = false;
};
BOOST_DESCRIBE_STRUCT(LegacyQuizResultItem, (),
                      (question_id, prompt, kind, user_answer, feedback, correct_answer,
                       explanation, correct, returns_tomorrow))

struct LegacyQuizResult {
  std::vector<LegacyQuizResultItem> items;
  double score = 0;
  bool self_assess = false;
};
BOOST_DESCRIBE_STRUCT(LegacyQuizResult, (), (items, score, self_assess))

bool setting_readable(const LegacyRow& setting) {
  const auto key = setting.text("key").value_or("");
  if (key.starts_with("quiz_round:")) {
    return setting.parsed<std::vector<db::Question>>("value").has_value();
  }
  if (key.starts_with("quiz_result:")) return setting.parsed<LegacyQuizResult>("value").has_value();
  // A key with none of the three prefixes makes the setting unreadable.
  return key.starts_with("pending_answers:") &&
         setting.parsed<std::map<std::string, std::string>>("value");
}

// The item's id must be the plain decimal form of its question's id: "12" fits 12, "012" does not.
bool is_its_question(const assessments::Item& item) {
  const auto question = json::try_from_value<db::Question>(item.body);
  return question && std::to_string(question->id) == item.id &&
         lists::one_of(question->kind, {"mcq", "free"});
}

bool round_readable(const LegacyTables& tables, const LegacyRow& round) {
  const auto items = round.parsed<std::vector<assessments::Item>>("items_json");
  const auto* work = tables.work_by_round.only(round.cell("id"));
  // Work is null when the round has no work row or more than one.
  if (!items || !work) return false;

  std::set<std::string> item_ids;
  for (const auto& item : *items) {
    if (!item_ids.insert(item.id).second || !is_its_question(item)) return false;
  }
  const auto responses = work->parsed<assessments::Responses>("responses_json");
  // Unanswered items are fine, but a response to an item outside the round is not.
  return responses && std::ranges::all_of(*responses, [&](const auto& response) {
           return item_ids.contains(response.first);
         });
}

bool attempt_readable(const LegacyTables& tables, const LegacyRow& attempt) {
  const auto rounds = tables.rounds_by_attempt.with(attempt.cell("id"));
  // The test for emptiness is needed because all_of is true of an empty range, which would let an
  // attempt without rounds pass.
  return !rounds.empty() && std::ranges::all_of(rounds, [&](const LegacyRow& round) {
    return round_readable(tables, round);
  });
}

}  // namespace

bool quizzes_readable(const LegacyTables& tables, const std::string& service_date) {
  return std::ranges::all_of(tables.quiz_settings_by_date.with(service_date), setting_readable) &&
         std::ranges::all_of(tables.attempts_by_date.with(service_date),
                             [&](const LegacyRow& row) { return attempt_readable(tables, row); });
}

}  // namespace reva::storage::primary_import
