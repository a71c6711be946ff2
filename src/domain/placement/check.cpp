/*
 * Runs a draft's placement check from the first question to its end. `start` freezes the draft and
 * its bank in an attempt and asks the entry questions; answers are saved one at a time, and
 * `submit` grades the round. After that either `follow_up` adds a second round on what was missed,
 * or `finish` closes the check. Functions that write open a transaction before they read, and
 * those that return a view build it before committing. The later steps work from the frozen bank,
 * not from the course's current one.
 */
#include "domain/placement/check.hpp"

#include "base/lists.hpp"
#include "domain/enrollment/options.hpp"
#include "domain/placement/attempt.hpp"
#include "domain/placement/stages.hpp"

namespace reva::domain::placement {
namespace {

using assessments::Attempt;
using assessments::AttemptStatus;
using assessments::Round;

constexpr std::size_t max_follow_ups = 2;
/// A check is estimated at a minute for each question, and this much more.
constexpr std::size_t settling_minutes = 2;

/// The newest round, which must be the one that the caller is looking at.
Round checked_round(Connection& db, std::string_view draft_id, std::string_view round_id) {
  // `latest` refuses an attempt without rounds, so there is a last one to compare.
  Attempt attempt = latest(db, draft_id);
  if (attempt.rounds.back().id != round_id) {
    throw Refusal("the diagnostic round changed; reopen the saved check");
  }
  return std::move(attempt.rounds.back());
}

// Leaves out the stages beyond the learner's goal. With a goal in the third stage, the last index
// is 2 and the round has 3 * 3 = 9 questions.
std::vector<Question> entry_round(const Bank& bank, const enrollment::EnrollmentDraft& draft) {
  const auto& course = enrollment::known_course(draft.course.course_id);
  const std::size_t last_stage = enrollment::last_stage_index(course, draft.configuration.goal);
  return lists::filter(bank.questions, [&](const Question& question) {
    return !question.followup_for &&
           enrollment::stage_index(course, question.entry_point) <= last_stage;
  });
}

/// What a follow-up round would ask now. Only a submitted entry round can be followed up.
std::vector<Question> followups(const Attempt& attempt, const Bank& bank) {
  // Once a second round exists this gives nothing, so a check is followed up at most once.
  if (attempt.status != AttemptStatus::Active || attempt.rounds.size() != 1) return {};
  const auto results = criteria(attempt.rounds);
  // Keeps the follow-ups whose criterion was sampled and not passed. An entry question has no
  // `followup_for`, which matches no result, so it drops out.
  auto questions = lists::filter(bank.questions, [&](const Question& question) {
    const auto* result = lists::find(results, question.followup_for, &CriterionResult::id);
    return result && !result->passed();
  });
  // The minimum matters, because `resize` would otherwise pad a shorter list with blank questions.
  // Of five follow-ups the first two in bank order remain.
  questions.resize(std::min(questions.size(), max_follow_ups));
  return questions;
}

// Goes by the course's entry points, so the stages come in course order whatever the order of the
// questions. Stages that were not asked are left out.
std::vector<StageSample> stage_samples(std::string_view course_id, const Round& entry) {
  const auto asked = questions_of(entry);
  std::vector<StageSample> stages;
  for (const auto& stage : enrollment::known_course(course_id).entry_points) {
    const auto sampled = lists::filter(
        asked, [&](const Question& question) { return question.entry_point == stage.id; });
    if (sampled.empty()) continue;
    stages.push_back(
        {stage.id, stage.label, sampled.size(), lists::map(sampled, &Question::label)});
  }
  return stages;
}

/// The bank's own note speaks of the whole bank. A check that asks only the stages up to the
/// learner's goal says so.
std::string scope_note(const Frozen& frozen, const Round& entry) {
  const auto asked = questions_of(entry);
  const auto whole = std::ranges::count_if(
      frozen.bank.questions, [](const Question& question) { return !question.followup_for; });
  // Compares counts alone: nine questions asked out of twelve get the note below, all twelve the
  // bank's own. `cmp_equal` is used because one count is signed and the other is not.
  if (std::cmp_equal(asked.size(), whole)) return frozen.bank.scope_note;
  // A set, because several questions share a stage and it should be named once.
  std::set<std::string> stages;
  for (const auto& question : asked) stages.insert(question.entry_point);
  return fmt::format(
      "{} short questions on {}, the stages up to your goal, so the check can place you at any of "
      "them.",
      asked.size(),
      sampled_stages(enrollment::known_course(frozen.draft.course.course_id), stages));
}

DiagnosticView view(Connection& db, const Attempt& attempt) {
  const Frozen frozen = context(attempt);
  const Round& entry = attempt.rounds.front();
  // The same round as `entry` until a follow-up is added. Stages, note and minutes describe the
  // entry round, while questions and responses belong to the current one.
  const Round& current = attempt.rounds.back();
  // Nine questions give 9 + 2 = 11 minutes. The bank's own estimate is the upper limit below, so
  // with an estimate of 10 the view says 10.
  const auto minutes = static_cast<std::uint32_t>(entry.items.size() + settling_minutes);
  // `matches_draft` is worked out against the draft as stored now, so the same attempt can show a
  // different value later on.
  return {.attempt_id = attempt.id,
          .round_id = current.id,
          .ordinal = current.ordinal,
          .revision = current.revision,
          .questions = question_views(current),
          .responses = all_responses(current),
          .criteria = criteria(attempt.rounds),
          .submitted = current.submission.has_value(),
          .completed = attempt.status == AttemptStatus::Completed,
          .can_follow_up = !followups(attempt, frozen.bank).empty(),
          .matches_draft = matches_draft(enrollment::existing_draft(db, attempt.owner.key), frozen),
          .course = frozen.draft.course,
          .scope_note = scope_note(frozen, entry),
          .estimated_minutes = std::min(frozen.bank.estimated_minutes, minutes),
          .stages = stage_samples(frozen.draft.course.course_id, entry)};
}

/// Commits only once the view stands, so that a refusal never follows a stored change.
DiagnosticView show_and_commit(Connection& db, std::string_view draft_id, Transaction& write) {
  // Reads the attempt again, so that the view shows what this transaction has just stored.
  DiagnosticView shown = view(db, latest(db, draft_id));
  write.commit();
  return shown;
}

}  // namespace

std::optional<DiagnosticView> get(Connection& db, std::string_view draft_id) {
  const auto attempt = find_attempt(db, enrollment::existing_draft(db, draft_id).id);
  if (!attempt) return std::nullopt;
  return view(db, *attempt);
}

DiagnosticView start(Connection& db, std::string_view draft_id,
                     std::uint32_t expected_draft_revision, bool restart, Instant now) {
  Transaction write{db};
  const auto draft = checked_draft(db, draft_id, expected_draft_revision);
  if (!std::holds_alternative<enrollment::DiagnosticEntry>(draft.configuration.entry)) {
    throw Refusal("choose the diagnostic entry route first");
  }
  const auto earlier = find_attempt(db, draft_id);
  // Without `restart` an earlier check is shown whatever its status. With it, a check that is
  // still active is shown all the same, and a new one begins only after an earlier one has ended.
  // Nothing has been written at this point, so there is nothing to commit.
  if (earlier && (!restart || earlier->status == AttemptStatus::Active)) return view(db, *earlier);

  const Bank questions = bank(draft.course.course_id);
  // The draft, the bank and the digest are frozen together, and the digest comes from this same
  // copy. `matches_draft` later compares it with the bank of that time.
  assessments::start(db, owner(draft_id), assessments::Purpose::Diagnostic,
                     json::to_value(Frozen{draft, questions, digest(questions)}), questions.version,
                     as_items(entry_round(questions, draft)), now);
  return show_and_commit(db, draft_id, write);
}

std::uint32_t save_response(Connection& db, std::string_view draft_id, std::string_view round_id,
                            std::uint32_t expected_revision, std::string_view question_id,
                            const assessments::Response& response, Instant now) {
  Transaction write{db};
  // The question is looked up in the round itself, so an id that is in the bank but was not asked
  // is refused.
  const auto questions = questions_of(checked_round(db, draft_id, round_id));
  const Question* question = lists::find(questions, question_id, &Question::id);
  if (!question) throw Refusal("question is not in this diagnostic round");
  // Has to come before the save, so that a refused response is not stored.
  check_response(*question, response);
  const Round saved = assessments::save_response(db, owner(draft_id), round_id, expected_revision,
                                                 question_id, response, now);
  write.commit();
  // The save moves the round on, so this is the revision to hand in with the next call.
  return saved.revision;
}

DiagnosticView submit(Connection& db, std::string_view draft_id, std::string_view round_id,
                      std::uint32_t expected_revision, Instant now) {
  using enum assessments::Afterwards;
  Transaction write{db};
  const Round round = checked_round(db, draft_id, round_id);
  // The entry round leaves the attempt active even if all was passed, because `followups` offers
  // nothing for an attempt in another status. The second round completes it.
  grade_and_submit(db, owner(draft_id), round, expected_revision,
                   round.ordinal == 1 ? StayActive : Complete, now);
  return show_and_commit(db, draft_id, write);
}

DiagnosticView follow_up(Connection& db, std::string_view draft_id, std::string_view round_id,
                         Instant now) {
  Transaction write{db};
  const Attempt attempt = latest(db, draft_id);
  // A repeated request still names the entry round although the follow-up round is already there.
  // It gets the existing round, not another one. This test must come before the next, which would
  // refuse it.
  const bool repeated = attempt.rounds.size() == 2 && attempt.rounds.front().id == round_id;
  if (repeated) return view(db, attempt);
  if (attempt.rounds.back().id != round_id) throw Refusal("diagnostic round changed");

  const Bank frozen_bank = context(attempt).bank;
  const auto questions = followups(attempt, frozen_bank);
  // Also the case when each sampled criterion was passed, or when the attempt is no longer active.
  if (questions.empty()) {
    throw Refusal("no further prerequisite questions are available for this check");
  }
  assessments::append_round(db, attempt.id, frozen_bank.version, as_items(questions), now);
  return show_and_commit(db, draft_id, write);
}

// Closes a check without a follow-up round. It is needed even after a faultless entry round, since
// `submit` leaves that one active.
DiagnosticView finish(Connection& db, std::string_view draft_id, std::string_view round_id,
                      Instant now) {
  Transaction write{db};
  const Round round = checked_round(db, draft_id, round_id);
  assessments::finish_attempt(db, owner(draft_id), round.attempt_id, now);
  return show_and_commit(db, draft_id, write);
}

}  // namespace reva::domain::placement
