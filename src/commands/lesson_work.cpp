/*
 * Saves and submits the work of a lesson: exercises, checkpoints, check answers and finished
 * sessions. Study sessions go to the subjects code under a string id, while lessons of the earlier
 * kinds go to older functions under numeric ids. Saving handlers only write to the database. The
 * submitting ones store the result first, and then pass it through shell::announce, whose return
 * value is the reply. For study sessions the focus hold and the chat threads are let go in
 * between.
 */
#include "base/text.hpp"
#include "commands/areas.hpp"
#include "shell/notices.hpp"
#include "subjects/engineering/earlier.hpp"
#include "subjects/engineering/exercise.hpp"
#include "subjects/language/check.hpp"
#include "subjects/language/earlier.hpp"
#include "subjects/work.hpp"

namespace reva::commands {
namespace {

namespace engineering = subjects::engineering;

// Asked for only when an exercise is marked complete.
constexpr std::size_t min_reflection_words = 5;

// An exercise belongs to a study session, or to one of two kinds of lesson of earlier builds.
using EarlierId = std::optional<std::int64_t>;
using SessionId = std::optional<std::string>;

// The first id present decides, in the order study session, classroom, course; with both a session
// and a course id, the course id is ignored. Without any id the call is refused.
std::optional<db::ExerciseView> get_exercise(AppState& state, EarlierId course_id,
                                             EarlierId classroom_id, const SessionId& session_id) {
  auto db = state.db.lock();
  if (session_id) return engineering::exercise_view(db, *session_id);
  if (classroom_id) return classroom::classroom_exercise(db, *classroom_id);
  if (course_id) return classroom::course_exercise(db, *course_id);
  throw Refusal("exercise owner must be a course or a classroom session");
}

void save_exercise_draft(AppState& state, EarlierId course_id, EarlierId classroom_id,
                         const SessionId& session_id, const std::string& draft) {
  auto db = state.db.lock();
  if (session_id) {
    // Only the draft is set in the patch; the completion is left at its default, so this call
    // carries no statement about it.
    engineering::save_exercise_work(db, *session_id, {.draft = draft}, time::now());
  } else {
    // Both earlier ids are passed on, present or not, and the database function sorts out the
    // owner.
    db::save_exercise_draft(db, {course_id, classroom_id}, draft);
  }
}

void save_exercise_completion(AppState& state, EarlierId course_id, EarlierId classroom_id,
                              const SessionId& session_id, bool completed,
                              const std::string& reflection) {
  // Checked before the lock, for either kind of owner. Four words with completed set are refused
  // and five pass; taking the mark back needs no reflection.
  if (completed && text::word_count(reflection) < min_reflection_words) {
    throw Refusal("add a short evidence/trade-off reflection before marking this complete");
  }
  auto db = state.db.lock();
  if (session_id) {
    // Flag and reflection travel as one value, so they are written together, and the draft is not
    // part of this patch.
    engineering::save_exercise_work(db, *session_id, {.completion = {{completed, reflection}}},
                                    time::now());
  } else {
    db::save_exercise_completion(db, {course_id, classroom_id}, completed, reflection);
  }
}

// The patch itself plus the session it belongs to, so the page sends one flat input.
struct ClassLessonWorkInput : subjects::WorkPatch {
  std::string session_id;
  /// Of the checkpoint. Without it, the write does not notice a change that came between.
  std::optional<std::uint32_t> expected_revision;
};
// WorkPatch is named as the base so that code walking this description finds the inherited fields
// too.
BOOST_DESCRIBE_STRUCT(ClassLessonWorkInput, (subjects::WorkPatch), (session_id, expected_revision))

domain::sessions::Checkpoint save_class_lesson_work(AppState& state,
                                                    const ClassLessonWorkInput& input) {
  // The input serves twice: its own two fields say where to write, and the same object, seen as
  // its WorkPatch base, says what.
  return subjects::patch_work(state.db.lock(), input.session_id, input.expected_revision, input,
                              time::now());
}

// Session, round and revision together name the check being answered. The choice may be absent,
// and that is passed on as it is.
classroom::CheckView save_class_check_answer(AppState& state, const std::string& session_id,
                                             const std::string& round_id, std::uint32_t revision,
                                             std::uint64_t question_id,
                                             std::optional<std::uint64_t> choice) {
  return subjects::save_answer(state.db.lock(), {session_id, round_id, revision}, question_id,
                               choice, time::now());
}

// The submission is stored first. If it throws, the focus hold and the chat threads stay as they
// were, and the learner can carry on with the session.
classroom::EngineeringSessionResult submit_class_check(AppState& state,
                                                       const std::string& session_id,
                                                       const std::string& round_id,
                                                       std::uint32_t revision,
                                                       const std::string& reflection) {
  auto result = engineering::submit(state.db.lock(), {session_id, round_id, revision}, reflection,
                                    AppState::today(), time::now());
  // The database lock ended with the statement above, so neither this nor the steps below run
  // under it.
  state.focus.release_owner(session_id);
  state.clear_chat_threads();
  return shell::announce(state, std::move(result));
}

// Takes the same steps as submit_class_check with language input; a change to what follows a
// submission belongs in both.
json::Sorted<language::LanguageCheckResult> submit_class_language_check(
    AppState& state, const std::string& session_id, const std::string& round_id,
    std::uint32_t revision, const subjects::language::LanguageCheckInput& input) {
  auto result = subjects::language::submit(state.db.lock(), {session_id, round_id, revision}, input,
                                           AppState::today(), time::now());
  state.focus.release_owner(session_id);
  state.clear_chat_threads();
  return shell::announce(state, std::move(result));
}

// A session of the earlier kind: there is no round or revision to match, and the result goes
// straight to the announcement.
classroom::EngineeringSessionResult submit_classroom_engineering_session(
    AppState& state, const classroom::SubmitEngineeringInput& input) {
  auto result = classroom::submit_engineering_session(state.db.lock(), input, AppState::today());
  return shell::announce(state, std::move(result));
}

language::LanguageSessionResult submit_language_session(AppState& state,
                                                        const language::SubmitSessionInput& input) {
  auto result = language::submit_session(state.db.lock(), input, AppState::today());
  return shell::announce(state, std::move(result));
}

}  // namespace

// Keys bind by position and differ from the parameter names: classroom_id is read from
// "classroomSessionId" and session_id from "studySessionId". The three owner ids are optional, so
// a page may leave out those that do not apply.
void add_lesson_work(Table& table) {
  table.sync("get_exercise", get_exercise, {"courseId", "classroomSessionId", "studySessionId"});
  table.sync("save_exercise_draft", save_exercise_draft,
             {"courseId", "classroomSessionId", "studySessionId", "draft"});
  table.sync("save_exercise_completion", save_exercise_completion,
             {"courseId", "classroomSessionId", "studySessionId", "completed", "reflection"});
  table.sync("save_class_lesson_work", save_class_lesson_work, {"input"});
  table.sync("save_class_check_answer", save_class_check_answer,
             {"sessionId", "roundId", "expectedRevision", "questionId", "choice"});
  table.sync("submit_class_check", submit_class_check,
             {"sessionId", "roundId", "expectedRevision", "reflection"});
  table.sync("submit_class_language_check", submit_class_language_check,
             {"sessionId", "roundId", "expectedRevision", "input"});
  table.sync("submit_classroom_engineering_session", submit_classroom_engineering_session,
             {"input"});
  table.sync("submit_language_session", submit_language_session, {"input"});
}

}  // namespace reva::commands
