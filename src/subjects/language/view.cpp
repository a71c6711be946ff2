/*
 * Builds what the lesson screen shows of a language lesson. `lesson_view` combines the session's
 * facts, the curriculum and the stored lesson into a view that knows no study session; `view`
 * loads these for a study session and then lays its lifecycle, checkpoint, check and outcome on
 * top. Questions pass through `without_answer` on the way.
 */
#include "subjects/language/view.hpp"

#include "base/lists.hpp"
#include "domain/sessions/leases.hpp"
#include "language/passes.hpp"
#include "subjects/language/check.hpp"

namespace reva::language {
namespace {

// Members are copied one by one, so a member added to `StoredQuestion` stays off the screen until
// it is named here.
LanguageQuestionView without_answer(const StoredQuestion& question) {
  return {question.id, question.prompt, question.choices, question.strand};
}

}  // namespace

LanguageLessonView lesson_view(const SessionFacts& facts, StoredLesson lesson) {
  const auto& course = curriculum(facts.language);
  // Runtime, revision, checkpoint, check and outcome are not set, so they keep their defaults:
  // `Legacy`, 0 and empty. The lesson came by value, so its texts can be moved out. The speech
  // locale knows two cases: "german" gives de-DE, and any other language gives it-IT.
  return {.session_id = facts.session_id,
          .lifecycle = enums::name(facts.status),
          .language = facts.language,
          .label = course.label,
          .native_label = course.native_label,
          .level = facts.level,
          .unit_slug = facts.unit_slug,
          .phase = facts.phase,
          .phase_label = std::move(lesson.phase_label),
          .phase_requirement = std::optional<std::string>{pass_of(facts.phase).counts_when},
          .title = std::move(lesson.title),
          .scenario = std::move(lesson.scenario),
          .can_do = std::move(lesson.can_do),
          .markdown = std::move(lesson.markdown),
          .phrases = std::move(lesson.phrases),
          .dialogue = std::move(lesson.dialogue),
          .questions = lists::map(lesson.questions, without_answer),
          .speaking_prompt = std::move(lesson.speaking_prompt),
          .writing_prompt = std::move(lesson.writing_prompt),
          .listen_text = std::move(lesson.listen_text),
          .speech_locale = facts.language == "german" ? "de-DE" : "it-IT",
          .estimated_minutes = facts.minutes,
          .status = facts.status};
}

}  // namespace reva::language

namespace reva::subjects::language {

std::optional<reva::language::LanguageLessonView> view(Connection& db, std::string_view session_id,
                                                       Instant now) {
  const auto session = find(db, session_id);
  // Without a session there is no version either, so the one test below covers both, and
  // `*session` holds a value from there on.
  const auto version = session ? domain::sessions::lesson(db, session_id) : std::nullopt;
  if (!version) return std::nullopt;

  auto lesson = json::from_value<StoredLesson>(version->content.body);
  const auto chosen = selection(*session);
  const auto minutes = classroom::program_row(db, chosen.language).session_minutes;
  // The definition reads the lesson's questions, so this must come before the lesson is moved into
  // the view.
  const auto round = check_round(db, *session, check_definition(chosen, lesson), now);

  auto shown =
      reva::language::lesson_view({session->id, chosen.language, chosen.level, chosen.unit_slug,
                                   chosen.phase, lesson_status(session->status), minutes},
                                  std::move(lesson));
  // From here the defaults of an earlier lesson give way to the session's own state. `lifecycle`
  // is replaced as well, since the session's status is finer than the lesson's: an active session
  // shows `InProgress` as its status but its own name as its lifecycle.
  shown.runtime = classroom::LessonRuntime::Study;
  shown.lifecycle = lifecycle_name(session->status);
  shown.revision = session->revision;
  shown.checkpoint = session->checkpoint;
  if (round) shown.check = check_view(*round);
  // Until the check has been graded, the outcome stays empty.
  if (const auto result = graded_result(db, session_id)) {
    shown.outcome.emplace(json::from_value<reva::language::LanguageCheckResult>(*result));
  }
  return shown;
}

}  // namespace reva::subjects::language
