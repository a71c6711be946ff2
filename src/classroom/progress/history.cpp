#include "classroom/progress/history.hpp"

#include <array>
#include <set>
#include <stdexcept>

#include "base/lists.hpp"
#include "base/text.hpp"

namespace reva::progress {
namespace {

// A day that was imported is listed as its study session.
constexpr std::string_view primary_lessons = R"sql(
    SELECT 'primary' AS source, i.session_id AS owner_id, s.date AS date,
           COALESCE(NULLIF(s.focus, ''), c.focus, 'legacy') AS subject_id,
           COALESCE(c.title, 'Saved study session') AS title,
           s.status AS status, s.quiz_score AS score,
           EXISTS (SELECT 1 FROM courses
                   WHERE session_date = s.date AND concept_id = s.concept_id) AS can_read,
           0 AS review, s.started_at AS started_at
    FROM sessions s
    JOIN primary_session_ids i ON i.legacy_date = s.date
    LEFT JOIN concepts c ON c.id = s.concept_id
    WHERE s.status <> 'pending' AND s.date NOT IN (
      SELECT legacy_key FROM legacy_crosswalk WHERE legacy_table = 'primary_import'))sql";

constexpr std::string_view classroom_lessons = R"sql(
    SELECT 'classroom' AS source, CAST(id AS TEXT) AS owner_id, session_date AS date, subject_id,
           title, status, score, 1 AS can_read, 0 AS review, started_at
    FROM classroom_sessions)sql";

constexpr std::string_view language_lessons = R"sql(
    SELECT 'language' AS source, CAST(id AS TEXT) AS owner_id, session_date AS date,
           language AS subject_id,
           COALESCE(IIF(json_valid(lesson_json), json_extract(lesson_json, '$.title'), NULL),
                    unit_slug) AS title,
           status, score, 1 AS can_read, 0 AS review, started_at
    FROM language_sessions)sql";

constexpr std::string_view study_lessons = R"sql(
    SELECT 'study' AS source, s.id AS owner_id,
           json_extract(s.context_json, '$.selection.service_date') AS date,
           COALESCE(c.course_id, json_extract(s.context_json, '$.course.course_id')) AS subject_id,
           COALESCE((SELECT json_extract(content_json, '$.title')
                     FROM lesson_versions INDEXED BY lesson_titles WHERE session_id = s.id),
                    json_extract(s.context_json, '$.selection.title')) AS title,
           IIF(s.status IN ('completed', 'skipped'), s.status, 'in_progress') AS status,
           (SELECT COALESCE(json_extract(outcome_json, '$.result.score'),
                            json_extract(outcome_json, '$.legacy.quiz_score'))
            FROM study_results INDEXED BY study_result_scores WHERE session_id = s.id) AS score,
           EXISTS (SELECT 1 FROM lesson_versions WHERE id = s.lesson_version_id
                   AND json_extract(content_json, '$.body.markdown') IS NOT NULL) AS can_read,
           json_extract(s.context_json, '$.kind') IS 'retrieval' AS review,
           s.created_at AS started_at
    FROM study_sessions s {}
    LEFT JOIN classes c ON c.id = s.class_id)sql";

/// Over many lessons, the index of days holds all that most questions need.
std::string study_store(bool by_day) {
  return fmt::format(fmt::runtime(study_lessons), by_day ? "INDEXED BY study_sessions_by_day" : "");
}

}  // namespace

std::string select_history(std::string_view columns, std::string_view condition) {
  // Each store is asked by itself: over a union, SQLite would work out the unused columns too.
  const std::array<std::string, 4> stores{std::string{primary_lessons},
                                          std::string{classroom_lessons},
                                          std::string{language_lessons}, study_store(true)};
  const auto select = [&](std::string_view store) {
    return fmt::format("SELECT {} FROM ({}) WHERE {}", columns, store, condition);
  };
  return text::join(lists::map(stores, select), " UNION ALL ");
}

std::string select_lesson(std::string_view columns, LessonSource source) {
  const auto store = [&]() -> std::string {
    switch (source) {
      case LessonSource::Primary: return std::string{primary_lessons};
      case LessonSource::Classroom: return std::string{classroom_lessons};
      case LessonSource::Language: return std::string{language_lessons};
      case LessonSource::Study: return study_store(false);
    }
    throw std::logic_error("unknown lesson source");
  };
  return fmt::format("SELECT {} FROM ({}) WHERE owner_id = ?1", columns, store());
}

Completions completions(Connection& db, Date today) {
  const auto lessons = db.all<std::pair<std::string, std::string>>(
      select_history("date, subject_id", completed_up_to), time::format_date(today));
  Completions days;
  for (const auto& [date, subject_id] : lessons) ++days[date][subject_id];
  return days;
}

std::int64_t total(const Counts& counts) {
  std::int64_t sum = 0;
  for (const auto& [subject_id, count] : counts) sum += count;
  return sum;
}

Streaks streaks(const Completions& days, Date today) {
  constexpr std::chrono::days one_day{1};
  std::set<Date> studied;
  for (const auto& [date, counts] : days) {
    if (const auto day = time::parse_date(date)) studied.insert(*day);
  }
  Streaks found;
  std::int64_t run = 0;
  for (const Date day : studied) {
    run = studied.contains(day - one_day) ? run + 1 : 1;
    found.longest = std::max(found.longest, run);
    if (day == today || day == today - one_day) found.current = run;
  }
  return found;
}

}  // namespace reva::progress
