/*
 * Shows an engineering lesson's exercise together with the learner's work on it, and saves that
 * work. The exercise comes from the stored lesson and the work from the session's checkpoint,
 * where the three keys below name the entries that are both written and read here.
 */
#include "subjects/engineering/exercise.hpp"

#include "base/text.hpp"
#include "subjects/engineering/lesson.hpp"
#include "subjects/lifecycle.hpp"
#include "subjects/work.hpp"

namespace reva::subjects::engineering {
namespace {

constexpr auto draft_key = "exercise_draft";
constexpr auto completed_key = "exercise_completed";
constexpr auto reflection_key = "exercise_reflection";

/// The interface can save any value under any key, so one of another type counts as unsaved.
template <class T>
T saved(const Session& session, const std::string& key) {
  const auto& work = session.checkpoint.body.work;
  const auto entry = work.find(key);
  // A key that was never saved reads as an empty string or as false.
  if (entry == work.end()) return {};
  return json::try_from_value<T>(entry->second).value_or(T{});
}

}  // namespace

std::optional<db::ExerciseView> exercise_view(Connection& db, std::string_view session_id) {
  const auto session = find(db, session_id);
  if (!session) return std::nullopt;
  const auto lesson = stored_lesson(db, session_id);
  if (!lesson || !lesson->exercise) return std::nullopt;

  // An empty draft is shown as no draft, so a cleared text and one never written look the same.
  const auto draft = saved<std::string>(*session, draft_key);
  auto shown =
      view_of(*lesson->exercise, draft.empty() ? std::nullopt : std::optional{draft},
              {saved<bool>(*session, completed_key), saved<std::string>(*session, reflection_key)});
  shown.study_session_id = session->id;
  return shown;
}

void save_exercise_work(Connection& db, std::string_view session_id, const ExerciseWork& work,
                        Instant now) {
  WorkPatch patch;
  if (work.draft) patch.work[draft_key] = *work.draft;
  // The flag and the reflection travel together: a completion with a blank reflection replaces the
  // one saved before, while a patch without a completion names neither key.
  if (work.completion) {
    patch.work[completed_key] = work.completion->completed;
    patch.work[reflection_key] = text::trimmed(work.completion->reflection);
  }
  patch_work(db, session_id, std::nullopt, patch, now);
}

}  // namespace reva::subjects::engineering
