/*
 * Finds the reading text of one past lesson from its source name and owner id, whichever store
 * holds it. The entry point parses the source and passes the id to one of three readers: two are a
 * single query, and the third unpacks a JSON document. A lesson that has no row gives nothing,
 * while an unknown source or an unreadable document throws a `Refusal`.
 */
#include "classroom/progress/past_lesson.hpp"

#include "base/text.hpp"
#include "classroom/progress/history.hpp"

namespace reva::progress {
namespace {

// Columns fill `ProgressLesson` by position, so their order must follow its fields. The inner join
// leaves out a session that has no lesson version yet.
std::optional<ProgressLesson> study_lesson(Connection& db, std::string_view session_id) {
  return db.first<ProgressLesson>(R"sql(
      SELECT COALESCE(json_extract(v.content_json, '$.title'),
                      json_extract(s.context_json, '$.selection.title')),
             json_extract(s.context_json, '$.selection.service_date'),
             json_extract(v.content_json, '$.body.markdown'), NULL, NULL, s.id
      FROM study_sessions s JOIN lesson_versions v ON v.id = s.lesson_version_id
      WHERE s.id = ?1)sql",
                                  session_id);
}

// If several courses share the session's date and concept, the highest id wins: of 4 and 9, 9. The
// left join keeps a course whose concept row is gone.
std::optional<ProgressLesson> primary_lesson(Connection& db, std::string_view session_id) {
  return db.first<ProgressLesson>(R"sql(
      SELECT COALESCE(k.title, 'Saved study session'), s.date, c.markdown, c.id, NULL, NULL
      FROM primary_session_ids i
      JOIN sessions s ON s.date = i.legacy_date
      JOIN courses c ON c.session_date = s.date AND c.concept_id = s.concept_id
      LEFT JOIN concepts k ON k.id = c.concept_id
      WHERE i.session_id = ?1 ORDER BY c.id DESC LIMIT 1)sql",
                                  session_id);
}

/// A classroom or language lesson of an earlier build, which is one JSON document in its row.
std::optional<ProgressLesson> document_lesson(Connection& db, LessonSource source,
                                              std::string_view owner_id) {
  const auto id = text::parse<std::int64_t>(owner_id);
  if (!id) throw Refusal("Invalid lesson identity");
  const bool classroom = source == LessonSource::Classroom;
  const auto row = db.first<std::tuple<std::string, std::string, std::string>>(
      classroom
          ? "SELECT session_date, title, payload_json FROM classroom_sessions WHERE id = ?1"
          : "SELECT session_date, unit_slug, lesson_json FROM language_sessions WHERE id = ?1",
      *id);
  if (!row) return std::nullopt;

  const auto& [date, row_title, stored] = *row;
  const auto document = json::try_parse(stored);
  if (!document) throw Refusal("Saved lesson could not be read");
  const auto markdown = json::text_at(*document, "/markdown");
  if (!markdown) throw Refusal("Saved lesson has no reading content");
  // For a language lesson the fallback title is its unit slug, and no owner id is set.
  return ProgressLesson{.title = json::text_at(*document, "/title").value_or(row_title),
                        .date = date,
                        .markdown = *markdown,
                        .classroom_session_id = classroom ? id : std::nullopt};
}

}  // namespace

std::optional<ProgressLesson> lesson(Connection& db, std::string_view source,
                                     std::string_view owner_id) {
  const auto store = enums::parse<LessonSource>(source);
  if (!store) throw Refusal("Unknown lesson source");
  if (store == LessonSource::Study) return study_lesson(db, owner_id);
  if (store == LessonSource::Primary) return primary_lesson(db, owner_id);
  // Only Classroom and Language get here, so `document_lesson` can take whatever is not Classroom
  // as Language.
  return document_lesson(db, *store, owner_id);
}

}  // namespace reva::progress
