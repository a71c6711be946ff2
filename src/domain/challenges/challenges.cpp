/*
 * Runs unit challenges on top of the shared assessment store: it picks a unit's questions, passes
 * answers on, has them graded and turns the result into a change of the class's learning path. The
 * accepted path supplies the class that owns the attempt, and the newest UnitChallenge attempt of
 * that class is the one worked on. Starting, saving and submitting each do their checks and writes
 * in one transaction. The attempt's id ties a challenge to the path revision that used it, which
 * is how a later call can tell that it was applied.
 */
#include "domain/challenges/challenges.hpp"

#include "base/lists.hpp"
#include "domain/classes/changes.hpp"
#include "storage/concepts.hpp"
#include "storage/error.hpp"

namespace reva::domain::challenges {
namespace {

using assessments::Attempt;
using assessments::AttemptStatus;
using placement::CriterionResult;
using placement::PathTopic;
using placement::Verdict;

// The common gate for starting, saving, submitting and applying: it refuses language courses and
// classes without a current path, so the callers can use the path without checking again.
classes::AcceptedPath accepted(Connection& db, std::string_view course_id) {
  if (enrollment::known_course(course_id).kind == catalog::SubjectKind::Language) {
    throw Refusal("Unit challenges are available for engineering classes.");
  }
  auto path = classes::current_path(db, course_id);
  if (!path) throw Refusal("Accept a learning path before taking a unit challenge.");
  return std::move(*path);
}

// The key is the class id from the path, not the course id, so challenges belong to one class of a
// course.
assessments::Owner owner(const classes::AcceptedPath& path) {
  return {assessments::OwnerKind::Class, path.reference.class_id};
}

std::optional<Attempt> latest(Connection& db, const assessments::Owner& owner) {
  auto attempt = assessments::latest(db, owner, assessments::Purpose::UnitChallenge);
  // After this check a returned attempt has at least one round, so callers may use `rounds.back()`
  // freely.
  if (attempt && attempt->rounds.empty()) throw Refusal("challenge has no round");
  return attempt;
}

/// The class's challenge, which must be the one that the caller is looking at.
Attempt checked_attempt(Connection& db, std::string_view course_id, std::string_view round_id) {
  auto attempt = latest(db, owner(accepted(db, course_id)));
  if (!attempt) throw Refusal("start a unit challenge first");
  // Stops answers meant for an earlier challenge from reaching the one that has since replaced it.
  if (attempt->rounds.back().id != round_id) {
    throw Refusal("the challenge round changed; reopen the saved challenge");
  }
  return std::move(*attempt);
}

std::string reason_for(Verdict verdict) {
  switch (verdict) {
    case Verdict::Passed: return "Sample demonstrated in this unit challenge.";
    case Verdict::NeedsPractice: return "Sample needs practice.";
    case Verdict::Unknown: return "Skipped in this unit challenge.";
  }
  std::unreachable();
}

/// A topic with several questions can be both demonstrated and in need of practice.
void sort_topics(UnitChallengeView& view, const std::vector<db::Concept>& topics) {
  for (const CriterionResult& result : view.criteria) {
    // Whatever did not pass goes to practice, skipped questions included. The first result for a
    // topic in a list sets its reason: if two results did not pass, Unknown and then
    // NeedsPractice, the topic is listed once, as skipped.
    auto& list = result.passed() ? view.demonstrated : view.needs_practice;
    if (placement::has_topic(list, result.competency)) continue;
    // A topic missing from the course's concepts is shown under its slug instead of a title.
    const auto* topic = lists::find(topics, result.competency, &db::Concept::slug);
    list.push_back(
        {result.competency, topic ? topic->title : result.competency, reason_for(result.verdict)});
  }
}

// Finds the path revision that used this attempt by searching the reasons of checked topics for
// the attempt's id. It depends on that id being written into the reason when `apply` revises the
// path. With no match, the challenge counts as not yet applied.
std::optional<std::uint32_t> applied_revision(Connection& db, const Attempt& attempt) {
  for (const auto& path : classes::path_history(db, attempt.owner.key)) {
    for (const PathTopic& topic : path.recommendation.checked) {
      if (topic.reason.contains(attempt.id)) return path.revision;
    }
  }
  return std::nullopt;
}

UnitChallengeView view(Connection& db, const Attempt& attempt) {
  // Unit, label and path revision come from the context frozen at the start, so they still
  // describe the challenge as it was taken after the path has moved on.
  const auto frozen = db::from_value<Frozen>(attempt.context);
  const auto& round = attempt.rounds.back();
  // Questions, answers and the submitted flag are those of the newest round, while the criteria
  // span all rounds. The estimate is one minute per question plus one, so 5 questions give 6.
  UnitChallengeView shown{.attempt_id = attempt.id,
                          .round_id = round.id,
                          .revision = round.revision,
                          .course_id = frozen.course_id,
                          .unit = frozen.unit,
                          .unit_label = frozen.unit_label,
                          .path_revision = frozen.path_revision,
                          .questions = placement::question_views(round),
                          .responses = placement::all_responses(round),
                          .criteria = placement::criteria(attempt.rounds),
                          .submitted = round.submission.has_value(),
                          .applied_revision = applied_revision(db, attempt),
                          .estimated_minutes = static_cast<std::uint32_t>(round.items.size() + 1)};
  // Has to follow the initialiser above, because it sorts the criteria stored there.
  sort_topics(shown, db::all_concepts(db, frozen.course_id));
  return shown;
}

/// The challenge that starting this unit shows again, if any.
std::optional<UnitChallengeView> reopened(Connection& db, const assessments::Owner& owner,
                                          std::string_view unit, bool restart) {
  const auto attempt = latest(db, owner);
  if (!attempt) return std::nullopt;
  UnitChallengeView shown = view(db, *attempt);
  // An open challenge for the same unit is shown again even if `restart` is set, and one for
  // another unit blocks the start.
  if (attempt->status == AttemptStatus::Active) {
    if (shown.unit == unit) return shown;
    throw Refusal("Finish the open {} challenge before starting another unit.", shown.unit_label);
  }
  // A finished challenge is shown again only if it is for the same unit, has not been applied and
  // no restart is asked for. An empty result lets `start` create a new one.
  if (restart || shown.unit != unit || shown.applied_revision) return std::nullopt;
  return shown;
}

}  // namespace

std::optional<UnitChallengeView> get(Connection& db, std::string_view course_id) {
  // Reads the path directly instead of through `accepted`, so a class without one gives an empty
  // result and not a refusal.
  const auto path = classes::current_path(db, course_id);
  const auto attempt = path ? latest(db, owner(*path)) : std::nullopt;
  if (!attempt) return std::nullopt;
  return view(db, *attempt);
}

UnitChallengeView start(Connection& db, std::string_view course_id, std::string_view unit,
                        bool restart, Instant now) {
  Transaction write{db};
  const auto path = accepted(db, course_id);
  const auto& course = enrollment::known_course(course_id);
  const auto* stage = lists::find(course.entry_points, unit, &catalog::EntryPoint::id);
  // Checked before looking for a challenge to reopen, so an unknown unit is refused even while
  // another challenge is open.
  if (!stage) throw Refusal("That unit is not part of this course.");
  if (auto shown = reopened(db, owner(path), unit, restart)) return std::move(*shown);

  const auto bank = placement::bank(course_id);
  const auto questions = bank.entry_questions(unit);
  if (questions.empty()) throw Refusal("No challenge questions are authored for this unit yet.");
  const Frozen frozen{path.reference.class_id, course.id,   stage->id, stage->label,
                      path.revision,           bank.version};
  // No unit challenge of this class is active by now, since `reopened` would have returned it or
  // thrown. This call therefore makes a new attempt and joins the transaction opened above.
  assessments::start(db, owner(path), assessments::Purpose::UnitChallenge, json::to_value(frozen),
                     bank.version, placement::as_items(questions), now);
  UnitChallengeView shown = view(db, latest(db, owner(path)).value());
  write.commit();
  return shown;
}

std::uint32_t save_response(Connection& db, std::string_view course_id, std::string_view round_id,
                            std::uint32_t expected_revision, std::string_view question_id,
                            const assessments::Response& response, Instant now) {
  Transaction write{db};
  const Attempt attempt = checked_attempt(db, course_id, round_id);
  const auto questions = placement::questions_of(attempt.rounds.back());
  const auto* question = lists::find(questions, question_id, &placement::Question::id);
  if (!question) throw Refusal("question is not in this challenge");
  // The engine does not look into question bodies, so whether the response fits the question has
  // to be checked here, before it is saved.
  placement::check_response(*question, response);
  const auto saved = assessments::save_response(db, attempt.owner, round_id, expected_revision,
                                                question_id, response, now);
  write.commit();
  // The caller needs this number as `expected_revision` for its next change.
  return saved.revision;
}

UnitChallengeView submit(Connection& db, std::string_view course_id, std::string_view round_id,
                         std::uint32_t expected_revision, Instant now) {
  Transaction write{db};
  const Attempt attempt = checked_attempt(db, course_id, round_id);
  placement::grade_and_submit(db, attempt.owner, attempt.rounds.back(), expected_revision,
                              assessments::Afterwards::Complete, now);
  // Read again because `attempt` was loaded before the submission and does not contain it.
  UnitChallengeView shown = view(db, latest(db, attempt.owner).value());
  write.commit();
  return shown;
}

classes::AcceptedPath apply(Connection& db, std::string_view course_id, std::string_view attempt_id,
                            std::uint32_t expected_path_revision, Instant now) {
  auto path = accepted(db, course_id);
  const auto attempt = latest(db, owner(path));
  if (!attempt || attempt->id != attempt_id) {
    throw Refusal("That challenge is no longer the latest for this class.");
  }
  const UnitChallengeView shown = view(db, *attempt);
  if (!shown.submitted) throw Refusal("Submit the challenge before checking out of its topics.");
  // Makes a repeated call harmless: the current path comes back unchanged, and
  // `expected_path_revision` is not even compared.
  if (shown.applied_revision) return path;
  if (shown.demonstrated.empty()) {
    throw Refusal("No sample was demonstrated; the unit stays on your route.");
  }
  // The attempt's id goes along with the topics so that `applied_revision` can recognise this
  // change later. Without it the same challenge could be applied again.
  const classes::CheckOut change{lists::map(shown.demonstrated, &PathTopic::id), attempt->id};
  return classes::revise(db, {shown.course_id, expected_path_revision, change}, now);
}

}  // namespace reva::domain::challenges
