/*
 * Carries a lesson's knowledge check from its frozen questions to a completed session. A subject
 * supplies the items and a grader; the code here opens or finds the round, stores one choice per
 * question and, on submission, has the subject grade before anything is completed. The round and
 * session revisions are passed along at each write, so a step works from the state that was read
 * before it. Choices are stored as decimal text, written by save_answer and read back by
 * saved_choice.
 */
#include "subjects/check.hpp"

#include "base/text.hpp"
#include "domain/assessments/engine.hpp"
#include "domain/schedule/blocks.hpp"
#include "domain/sessions/lifecycle.hpp"
#include "subjects/work.hpp"

namespace reva::subjects {
namespace {

namespace assessments = domain::assessments;
namespace sessions = domain::sessions;

// The one key under which a session's rounds are started, found, answered and submitted. The query
// in displayed_round compares the same pair in SQL, so the two must stay in step.
assessments::Owner owner_of(std::string_view session_id) {
  return {assessments::OwnerKind::StudySession, std::string{session_id}};
}

// An outcome without "result" is how a skipped lesson is told from a graded one.
std::optional<Json> result_in(const Json& outcome) {
  if (!outcome.contains("result")) return std::nullopt;
  return std::make_optional<Json>(outcome["result"]);
}

/// The round, provided that it is the session's own and holds the answers that the learner saw.
Round displayed_round(Connection& db, const DisplayedCheck& check) {
  Round round = assessments::round(db, check.round_id);
  // The round id and the session id both come from the page, so the round's attempt must be shown
  // to belong to that session before its answers count.
  if (!db.exists(R"sql(
          SELECT 1 FROM assessment_attempts
          WHERE id = ?1 AND owner_kind = 'study_session' AND owner_key = ?2)sql",
                 round.attempt_id, check.session_id)) {
    throw Refusal("This knowledge check belongs to another lesson.");
  }
  // A page that read revision 3 is refused once the round stands at 4, because its learner would
  // be submitting answers that were not on the screen.
  if (round.revision != check.expected_revision) {
    throw Refusal("Your saved answers changed. Review them, then submit again.");
  }
  return round;
}

// Runs as the callback of the session's completion. The subject's bookkeeping comes first because
// it produces the outcome whose "result" is then submitted with the round. An outcome that lacks
// it makes `at` throw, so neither the round nor the appointment is closed.
Json record_completion(Connection& db, std::string_view session_id, const Round& round,
                       const Grading& grading, Instant now) {
  Json outcome = grading.record();
  outcome["kind"] = "completed";
  assessments::submit_in_transaction(db, owner_of(session_id), round, outcome.at("result"),
                                     assessments::Afterwards::Complete, now);
  domain::schedule::finish_step(db, domain::schedule::study_ref(session_id), /*completed=*/true,
                                now);
  return outcome;
}

}  // namespace

Round ensure_check_round(Connection& db, const Session& session, CheckDefinition definition,
                         Instant now) {
  // The round records which lesson version its questions came from, so there must be one before it
  // starts.
  if (!session.lesson_version_id) throw Refusal("prepared lesson is missing");
  definition.context["content_provenance"] = "lesson_version";
  definition.context["lesson_version_id"] = *session.lesson_version_id;
  return assessments::start(db, owner_of(session.id), assessments::Purpose::ExitCheck,
                            definition.context, definition.rubric_version, definition.items, now);
}

std::optional<Round> check_round(Connection& db, const Session& session, CheckDefinition definition,
                                 Instant now) {
  // Only an unfinished session with a lesson may start a round here. The rest, including a session
  // still waiting for its lesson, take the lookup below, which starts nothing and does not raise
  // the refusal for a missing lesson.
  if (session.lesson_version_id && !is_finished(session.status)) {
    return ensure_check_round(db, session, std::move(definition), now);
  }
  auto attempt = assessments::latest(db, owner_of(session.id), assessments::Purpose::ExitCheck);
  if (!attempt || attempt->rounds.empty()) return std::nullopt;
  // The last round of the latest attempt is the one shown.
  return std::move(attempt->rounds.back());
}

classroom::CheckView save_answer(Connection& db, const DisplayedCheck& check,
                                 std::uint64_t question_id, std::optional<std::uint64_t> choice,
                                 Instant now) {
  // The round goes with its lesson, which a page may name after it left the desk.
  sessions::get(db, check.session_id);
  const Round round = assessments::round(db, check.round_id);
  // Item ids are the question numbers as text, the form check_items gives them, so question 7 is
  // looked up as "7".
  const auto* item = lists::find(round.items, std::to_string(question_id), &assessments::Item::id);
  if (item == nullptr) throw Refusal("Question does not belong to the displayed knowledge check.");

  // Left as constructed when no choice is given, and saving it in that state is what clears the
  // answer.
  assessments::Response response;
  if (choice) {
    // Choices are counted from zero: with four of them, 0 to 3 pass and 4 is refused.
    if (*choice >= json::items_at(item->body, "/choices").size()) {
      throw Refusal("Choose one of the displayed answers.");
    }
    response = {std::to_string(*choice), assessments::ResponseStatus::Answered};
  }
  return check_view(assessments::save_response(db, owner_of(check.session_id), round.id,
                                               check.expected_revision, item->id, response, now));
}

// Both a question never touched and one whose answer was cleared are refused, so a grader that
// calls this for each item cannot finish a partly answered check.
std::uint64_t saved_choice(const Round& round, const assessments::Item& item) {
  const auto saved = round.responses.find(item.id);
  if (saved == round.responses.end() ||
      saved->second.status != assessments::ResponseStatus::Answered) {
    throw Refusal("Answer every knowledge check before submitting.");
  }
  const auto choice = text::parse<std::uint64_t>(saved->second.answer);
  if (!choice) throw Refusal("A saved answer is unreadable; choose it again.");
  return *choice;
}

Json submit_check(Connection& db, const DisplayedCheck& check, const Grader& grade, Instant now) {
  // Asked before the status and the revision, so that a repeated submission gets the stored result
  // even though the session is no longer active and the page's revision may be old.
  if (const auto finished = sessions::result(db, check.session_id)) {
    auto earlier = result_in(finished->outcome);
    if (!earlier) throw Refusal("This lesson was skipped; its check was not graded.");
    return std::move(*earlier);
  }
  const Session session = sessions::get(db, check.session_id);
  if (session.status != sessions::Status::Active) {
    throw Refusal("Resume this lesson before submitting its knowledge check.");
  }
  const Round round = displayed_round(db, check);
  // A refusal from the grader, such as for an unanswered question, leaves here before the
  // checkpoint or the completion is written.
  const Grading grading = grade(session, round);

  // A transaction of its own, so that what the learner wrote survives a failure to finish.
  const WorkPatch closing{.stage = sessions::Stage::Feedback, .work = grading.work};
  const auto checkpoint =
      sessions::save_checkpoint(db, session.id, session.checkpoint.revision,
                                closing.applied_to(session.checkpoint.body), now);

  // Completion is given the revision of the checkpoint just saved, not the one in `session`, which
  // that save has made out of date. The session's own revision is still the one read above.
  const auto finished = sessions::finish(
      db, session.id, session.revision, checkpoint.revision, sessions::Disposition::Completed, now,
      [&](Connection&) { return record_completion(db, session.id, round, grading, now); });
  return finished.outcome.at("result");
}

std::optional<Json> graded_result(Connection& db, std::string_view session_id) {
  const auto finished = sessions::result(db, session_id);
  return finished ? result_in(finished->outcome) : std::nullopt;
}

}  // namespace reva::subjects
