/*
 * Loads a session's stored lesson and turns it into the source and check text a video is made
 * from. Each condition that rules a video out throws a `Refusal` with its own sentence. A session
 * with no stored lesson passes the early decoding and is refused for that last, after subject,
 * kind and status.
 */
#include "base/error.hpp"
#include "base/text.hpp"
#include "catalog/catalog.hpp"
#include "domain/programs/program_row.hpp"
#include "domain/sessions/leases.hpp"
#include "subjects/lifecycle.hpp"
#include "video/lesson/source.hpp"

namespace reva::video::lesson {
namespace {

using domain::sessions::Status;

// Gives nothing for a body that does not decode as an engineering lesson; exceptions other than
// JSON errors pass through.
std::optional<classroom::StoredEngineeringLesson> read_body(const Json& body) {
  try {
    return json::from_value<classroom::StoredEngineeringLesson>(body);
  } catch (const json::Error&) {
    return std::nullopt;
  }
}

}  // namespace

Loaded load(Connection& db, std::string_view given_id) {
  const std::string session_id{text::trim(given_id)};
  const auto session = domain::sessions::get(db, session_id);
  const auto& course_id = session.context.course.course_id;
  const auto& course = classroom::subject(course_id);
  const auto version = domain::sessions::lesson(db, session_id);
  std::optional<classroom::StoredEngineeringLesson> stored;
  if (version) {
    stored = read_body(version->content.body);
    if (!stored) throw Refusal("This lesson's reading can't be read.");
  }
  if (course.kind != catalog::SubjectKind::Engineering) {
    throw Refusal("Videos are made from engineering lessons only.");
  }
  if (session.context.kind == domain::sessions::SessionKind::Retrieval) {
    throw Refusal("Videos are made from lessons, not from reviews.");
  }
  if (session.status != Status::Completed && session.status != Status::Skipped) {
    throw Refusal(
        "Videos are made from finished lessons. Finish this one first, then make its video.");
  }
  // `stored` is empty here only when the session has no lesson version, as a failed decode has
  // already thrown. Past this check `*stored` can be read.
  if (!stored || text::is_blank(stored->markdown)) {
    throw Refusal("This lesson has no reading to make a video from.");
  }
  return {.source = LessonSource::from_stored(session_id, *stored),
          .check = CheckText::from_questions(stored->questions, stored->markdown),
          .course_id = course_id};
}

}  // namespace reva::video::lesson
