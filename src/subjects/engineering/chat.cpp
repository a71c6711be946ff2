/*
 * Gathers what the tutor is given for a conversation about an engineering lesson: the lesson's
 * text, its exercise, and the outcome and artifact from its topic's brief. One overload loads
 * these by study session and hands them to the other, which reads no database and so also serves
 * lessons kept elsewhere. The generation profile is built separately from the session and its
 * program.
 */
#include "subjects/engineering/chat.hpp"

#include "storage/concepts.hpp"
#include "subjects/preparation.hpp"

namespace reva::subjects::engineering {

generator::CourseChatContext chat_context(Connection& db, std::string_view session_id) {
  const Session session = domain::sessions::get(db, session_id);
  const auto lesson = stored_lesson(db, session_id);
  // A session can exist before its lesson is written, and there is then nothing to talk about.
  if (!lesson) throw Refusal("lesson is not prepared yet");
  const auto topic = db::get_concept(db, lesson->concept_id);
  if (!topic) throw Refusal("lesson concept not found");
  return chat_context(*lesson, session.context.course.course_id, *topic->brief);
}

generator::CourseChatContext chat_context(const classroom::StoredEngineeringLesson& lesson,
                                          std::string_view course_id,
                                          const db::CurriculumBrief& brief) {
  return {.title = lesson.title,
          .focus = std::string{course_id},
          .course = lesson.markdown,
          .learner_outcome = brief.learner_outcome,
          .cumulative_artifact = brief.artifact,
          .exercise = exercise_text(lesson.exercise)};
}

generator::GenerationProfile generation_profile(Connection& db, std::string_view session_id) {
  const Session session = domain::sessions::get(db, session_id);
  auto profile =
      lesson_profile(session, classroom::program_row(db, session.context.course.course_id));
  // Dropping the session id leaves the rest of the lesson's profile intact while its calls are no
  // longer tied to the session.
  profile.session_id.reset();
  return profile;
}

}  // namespace reva::subjects::engineering
