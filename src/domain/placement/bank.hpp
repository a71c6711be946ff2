#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/record.hpp"

/// The multiple-choice questions that placement checks and unit challenges draw on.
namespace reva::domain::placement {

/// A diagnostic bank holds exactly this many entry questions for each entry point of its course.
inline constexpr std::size_t questions_per_stage = 3;

struct Choice {
  std::string id;
  std::string text;
};
BOOST_DESCRIBE_STRUCT(Choice, (), (id, text))

struct Question {
  std::string id;
  /// The skill that is sampled. Every entry question has its own.
  std::string criterion;
  /// The topic, or a language's skill, that the criterion belongs to.
  std::string competency;
  std::string entry_point;
  std::string label;
  std::string prompt;
  std::vector<Choice> choices;
  /// The id of the right choice.
  std::string answer;
  std::string explanation;
  /// The criterion that a follow-up samples again. An entry question has none.
  std::optional<std::string> followup_for;
  std::string source;
  /// Withdrawn by the learner.
  bool voided = false;
  std::string void_reason;

  static constexpr json::Rules json_rules{.omitted_if_empty = "source voided void_reason"};
};
BOOST_DESCRIBE_STRUCT(Question, (),
                      (id, criterion, competency, entry_point, label, prompt, choices, answer,
                       explanation, followup_for, source, voided, void_reason))

struct Bank {
  std::string course_id;
  std::string version;
  std::uint32_t estimated_minutes = 0;
  std::string scope_note;
  std::vector<Question> questions;

  /// A stage's questions without its follow-ups, in bank order.
  std::vector<Question> entry_questions(std::string_view stage) const;
};
BOOST_DESCRIBE_STRUCT(Bank, (), (course_id, version, estimated_minutes, scope_note, questions))

/// Refuses a bank that cannot place a learner in the course.
void validate_bank(std::string_view course_id, const Bank& bank);
/// The bank's fingerprint.
std::string digest(const Bank& bank);

/// The bank that comes with a built-in course, or null.
const Bank* authored_bank(std::string_view course_id);
/// The bank that the tutor wrote for a learner's own course, without its voided questions.
std::optional<Bank> written_bank(std::string_view course_id);

/// The course's validated diagnostic bank, or a refusal.
Bank bank(std::string_view course_id);
/// Whether the course has enough questions for a placement check. They are not validated.
bool has_bank(std::string_view course_id);

}  // namespace reva::domain::placement
