/*
 * Refuses a question bank that breaks a rule of its course, at the first fault found. One pass
 * checks the questions singly and indexes the entry questions by criterion; a second holds the
 * follow-ups against that index. The counts for each entry point come last. The index points into
 * the bank, which must stay unchanged while it is in use.
 */
#include <set>

#include "base/lists.hpp"
#include "base/text.hpp"
#include "domain/enrollment/options.hpp"
#include "domain/placement/bank.hpp"

namespace reva::domain::placement {
namespace {

constexpr std::size_t min_choices = 2;
constexpr std::size_t max_choices = 6;

/// The entry questions, by criterion.
using Entries = std::map<std::string_view, const Question*>;

// A repeated id returns early, so at the end the size of `ids` is the number of choices. One
// choice or seven are refused, and so is an answer that names none of them.
bool has_sound_choices(const Question& question) {
  std::set<std::string_view> ids;
  for (const Choice& choice : question.choices) {
    if (choice.id.empty() || text::is_blank(choice.text) || !ids.insert(choice.id).second) {
      return false;
    }
  }
  return ids.size() >= min_choices && ids.size() <= max_choices && ids.contains(question.answer);
}

// The competency and the entry point must be known to this very course, so a bank cannot be
// carried over to a course with other stages.
bool is_sound(const Question& question, const enrollment::EnrollmentOptions& course) {
  return !question.id.empty() && !text::is_blank(question.prompt) &&
         !text::is_blank(question.label) && !text::is_blank(question.explanation) &&
         lists::contains(course.familiarity_options, question.competency,
                         &enrollment::FamiliarityOption::id) &&
         lists::contains(course.entry_points, question.entry_point, &catalog::EntryPoint::id) &&
         has_sound_choices(question);
}

Entries checked_questions(const Bank& bank, const enrollment::EnrollmentOptions& course) {
  std::set<std::string_view> ids;
  Entries entries;
  for (const Question& question : bank.questions) {
    if (!ids.insert(question.id).second || !is_sound(question, course)) {
      throw Refusal("invalid authored diagnostic question");
    }
    // Two entry questions may not share a criterion. Follow-ups are left out of this test, because
    // they repeat the criterion of their entry question.
    if (!question.followup_for && !entries.emplace(question.criterion, &question).second) {
      throw Refusal("duplicate diagnostic criterion");
    }
  }
  return entries;
}

// `followup_for` must be set, as it is dereferenced without a test; `validate_bank` sees to that.
void check_follow_up(const Question& follow_up, const Entries& entries) {
  if (!entries.contains(*follow_up.followup_for)) throw Refusal("unknown follow-up criterion");
  const Question& entry = *entries.at(*follow_up.followup_for);
  if (follow_up.criterion != entry.criterion || follow_up.competency != entry.competency ||
      follow_up.entry_point != entry.entry_point) {
    throw Refusal("follow-up coverage changed");
  }
}

}  // namespace

void validate_bank(std::string_view course_id, const Bank& bank) {
  const auto course = enrollment::options(course_id);
  const Entries entries = checked_questions(bank, course);
  for (const Question& question : bank.questions) {
    // Needs the finished index, since a follow-up may stand before its entry question in the bank.
    if (question.followup_for) check_follow_up(question, entries);
  }
  for (const auto& stage : course.entry_points) {
    if (bank.entry_questions(stage.id).size() != questions_per_stage) {
      throw Refusal("a diagnostic bank must sample every entry point of its course");
    }
  }
  // A course with four entry points needs 3 * 4 = 12 entry criteria.
  if (entries.size() != questions_per_stage * course.entry_points.size() || bank.version.empty()) {
    throw Refusal("incomplete diagnostic bank");
  }
}

}  // namespace reva::domain::placement
