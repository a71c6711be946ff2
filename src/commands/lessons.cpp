/*
 * Carries out the learner's commands on lessons, from starting one to reading a finished one
 * again. A start passes the preparation gate, then hands back an earlier lesson of the course or
 * plans a session, has it written and enters it. Entering, which start, resume and review share,
 * gives the session the focus and then reads its lesson. The start locks the database for one
 * statement at a time, so the lock is not held here while a lesson is being written. Several
 * commands end by having the alarm evaluated again, once the database holds their change.
 */
#include "base/text.hpp"
#include "classroom/starting.hpp"
#include "commands/areas.hpp"
#include "domain/schedule/blocks.hpp"
#include "generation/lesson/sections.hpp"
#include "shell/notices.hpp"
#include "shell/preparation.hpp"
#include "storage/setup.hpp"
#include "subjects/any_subject.hpp"

namespace reva::commands {
namespace {

using subjects::LessonAnswer;
using subjects::Session;

/// Puts a prepared session in front of the learner.
std::optional<LessonAnswer> enter(AppState& state, const Session& session) {
  state.focus.activate(session.id, time::now());
  return subjects::lesson_of(state.db.lock(), session, time::now());
}

// An earlier lesson of the course ends the start before any session is planned. Otherwise the
// planned session is announced by its id before its writing begins, so listeners can know of it
// while prepare_lesson still runs.
LessonAnswer start_lesson(AppState& state, const catalog::CourseDefinition& course,
                          const subjects::Occasion& asked, const std::stop_token& stop) {
  const auto appointment =
      classroom::appointment_to_start(state.db.lock(), course.id, asked, time::now());
  if (auto earlier = subjects::earlier_lesson(state.db.lock(), course)) return std::move(*earlier);

  const Session session =
      classroom::plan_start(state.db.lock(), course.id, asked, appointment, time::now());
  shell::announce(state, Json{{"planned", session.id}});
  try {
    shell::prepare_lesson(state, session, shell::WrittenFor::Start, stop);
  } catch (const Stopped&) {
    // A stop of this command's own token passes through as Stopped. If the preparation alone was
    // stopped, as skip_class_lesson does by session id, the command itself was not cancelled, so
    // its caller gets a refusal that says why there is no lesson.
    if (stop.stop_requested()) throw;
    throw Refusal(std::string{shell::discarded_before_ready});
  }
  auto lesson = enter(state, session);
  if (!lesson) throw Refusal("The prepared lesson could not be read.");
  // Dereferencing the optional gives an lvalue, so without the move the whole answer would be
  // copied.
  return std::move(*lesson);
}

LessonAnswer start_classroom_session(AppState& state, std::stop_token stop,
                                     const std::string& subject_id,
                                     std::optional<std::int64_t> slot_id,
                                     std::optional<bool> revisit,
                                     std::optional<std::string> occurrence_id) {
  db::require_set_up(state.db.lock());
  const auto& course = classroom::subject(text::trim(subject_id));
  // The learner waits from the press on, for whatever writing the start then waits for.
  const shell::Press pressed{state, course.id};
  // The pass is held until the function returns or throws, through planning and writing. The desk
  // can change while a start waits here, so the two checks that follow come after the wait.
  const auto pass = state.prep_gate.enter(stop);
  pressed.require_joined_lesson();
  state.focus.require_open_to(course.id);
  // A missing revisit counts as false, while a missing slot or occurrence stays empty in the
  // occasion.
  const subjects::Occasion asked{.slot_id = slot_id,
                                 .occurrence_id = std::move(occurrence_id),
                                 .service_date = AppState::today(),
                                 .revisit = revisit.value_or(false)};
  try {
    auto lesson = shell::announce(state, start_lesson(state, course, asked, stop));
    state.alarm.evaluate();
    return lesson;
  } catch (const std::exception&) {
    // A lesson that failed is written no more: the alarm and the pages read the desk again.
    if (!stop.stop_requested()) state.alarm.evaluate();
    throw;
  }
}

// An earlier lesson is returned at once, before the focus check and without touching the focus or
// the alarm. An empty answer means that there was nothing to resume, or that the resumed session's
// lesson could not be read.
std::optional<LessonAnswer> resume_classroom_session(AppState& state,
                                                     const std::string& subject_id) {
  db::require_set_up(state.db.lock());
  const auto& course = classroom::subject(text::trim(subject_id));
  if (auto earlier = subjects::earlier_lesson(state.db.lock(), course)) return earlier;
  // A resume that the desk refuses takes no appointment.
  state.focus.require_open_to(course.id);
  const shell::Press pressed{state, course.id};
  const auto session =
      classroom::resume_lesson(state.db.lock(), course.id, AppState::today(), time::now());
  if (!session) return std::nullopt;
  auto lesson = enter(state, *session);
  state.alarm.evaluate();
  return lesson;
}

LessonAnswer start_class_review(AppState& state, const std::string& subject_id,
                                const std::optional<std::string>& occurrence_id) {
  const auto& course = classroom::subject(text::trim(subject_id));
  // Checked before the focus and before open_review, so a class of another kind is refused with no
  // session opened for it.
  if (course.kind != catalog::SubjectKind::Engineering) {
    throw Refusal("Reviews are available for engineering classes.");
  }
  state.focus.require_open_to(course.id);
  const Session session = classroom::open_review(state.db.lock(), course.id, occurrence_id,
                                                 AppState::today(), time::now());
  auto review = enter(state, session);
  if (!review) throw Refusal("The review could not be read.");
  shell::announce(state, Json{{"review", session.id}});
  return std::move(*review);
}

void pause_class_lesson(AppState& state, const std::string& session_id) {
  // Only the session that holds the focus is refused. With no holder, or with another session
  // holding it, the pause goes ahead.
  if (const auto owner = state.focus.holder(); owner && owner->session_id == session_id) {
    throw Refusal(
        "This focused session cannot be paused. Finish its check, or use the escape hatch.");
  }
  subjects::pause(state.db.lock(), session_id, time::now());
  // A paused lesson gives its study time back, to ring as a paused lesson's does.
  state.alarm.evaluate();
}

void skip_class_lesson(AppState& state, const std::string& session_id) {
  // Recorded first: if this throws, the preparation, the focus and the chat threads stay as they
  // were.
  subjects::skip(state.db.lock(), session_id, time::now());
  // Its preparation has nothing left to write for, so the tutor's call ends now.
  state.preparations.stop(session_id);
  state.focus.release_owner(session_id);
  state.clear_chat_threads();
  shell::announce(state, Json{{"skipped", session_id}});
}

domain::schedule::Occurrence end_block(AppState& state, const std::string& occurrence_id) {
  auto ended = domain::schedule::end_block(state.db.lock(), occurrence_id, time::now());
  shell::announce_refresh(state);
  state.alarm.evaluate();
  return ended;
}

std::optional<LessonAnswer> open_past_lesson(AppState& state, const std::string& session_id) {
  // One lock spans the look-up, the status check and the reading, so all three see the session in
  // the same state. The focus is left alone, since a finished lesson is only read.
  auto db = state.db.lock();
  const auto session = subjects::find(db, text::trim(session_id));
  if (!session) return std::nullopt;
  if (!is_finished(session->status)) {
    throw Refusal("This lesson is still open; resume it from its class.");
  }
  return subjects::lesson_of(db, *session, time::now());
}

}  // namespace

void add_lessons(Table& table) {
  // The names follow the order of the handler's parameters after the state and the stop token, so
  // revisit comes before occurrenceId. This is the one handler here that takes a stop token, and
  // the one registered as asynchronous.
  table.async("start_classroom_session", start_classroom_session,
              {"subjectId", "slotId", "revisit", "occurrenceId"});
  table.sync("resume_classroom_session", resume_classroom_session, {"subjectId"});
  table.sync("start_class_review", start_class_review, {"subjectId", "occurrenceId"});
  table.sync("pause_class_lesson", pause_class_lesson, {"sessionId"});
  table.sync("skip_class_lesson", skip_class_lesson, {"sessionId"});
  table.sync("end_block", end_block, {"occurrenceId"});
  table.sync("open_past_lesson", open_past_lesson, {"sessionId"});
  table.constant("LESSON_SECTION_TITLES", generator::section_titles);
  table.constant("BEGINNER_SECTION_TITLES", generator::beginner_section_titles);
}

}  // namespace reva::commands
