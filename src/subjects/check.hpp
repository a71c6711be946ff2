#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/lists.hpp"
#include "domain/assessments/choices.hpp"
#include "subjects/planning.hpp"

/// A lesson's exit check: one frozen round in the assessment engine, owned by the study session.
namespace reva::subjects {

using classroom::check_view;
using domain::assessments::Round;

/// What a subject freezes into the round.
struct CheckDefinition {
  std::string_view rubric_version;
  /// What the questions are about; where they came from is added.
  Json context;
  std::vector<domain::assessments::Item> items;
};

/// One item for each stored question, with its answer.
template <class Question>
std::vector<domain::assessments::Item> check_items(const std::vector<Question>& questions) {
  return lists::map(questions, [](const Question& question) {
    return domain::assessments::Item{std::to_string(question.id), json::to_value(question)};
  });
}

/// The round of a session that has its lesson, made on the first call.
Round ensure_check_round(Connection& db, const Session& session, CheckDefinition definition,
                         Instant now);
/// The round to show. That of a finished session is only looked up, and there may be none.
std::optional<Round> check_round(Connection& db, const Session& session, CheckDefinition definition,
                                 Instant now);

/// The round as the interface last read it.
struct DisplayedCheck {
  std::string session_id;
  std::string round_id;
  std::uint32_t expected_revision = 0;
};

/// Without a choice, the question's answer is cleared.
classroom::CheckView save_answer(Connection& db, const DisplayedCheck& check,
                                 std::uint64_t question_id, std::optional<std::uint64_t> choice,
                                 Instant now);

/// The position of the choice that is saved for an item. An unanswered item is refused.
std::uint64_t saved_choice(const Round& round, const domain::assessments::Item& item);

/// A subject's verdict on the saved answers, with nothing written yet.
struct Grading {
  /// Joins the session's saved work.
  std::map<std::string, Json> work;
  /// Does the subject's bookkeeping inside the transaction that completes the session, and returns
  /// the session's outcome: an object with the graded result under "result".
  std::function<Json()> record;
};
using Grader = std::function<Grading(const Session&, const Round&)>;

/// Grades the saved answers, completes the session and its appointment, and returns the graded
/// result. Submitting again returns the same result.
Json submit_check(Connection& db, const DisplayedCheck& check, const Grader& grade, Instant now);

/// Nothing while the session is unfinished, or when it was skipped.
std::optional<Json> graded_result(Connection& db, std::string_view session_id);

}  // namespace reva::subjects
