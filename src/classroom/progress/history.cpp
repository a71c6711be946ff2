#include "classroom/progress/history.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "base/lists.hpp"
#include "base/text.hpp"
#include "domain/mastery/mastery.hpp"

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

/// The study sessions, from the summary that the database keeps of them as they change.
constexpr std::string_view study_lessons = R"sql(
    SELECT 'study' AS source, session_id AS owner_id, date, subject_id, title, status, score,
           can_read, review, started_at
    FROM study_history)sql";

/// The completed lessons of the stores of earlier builds, which no longer grow.
std::string earlier_completed_lessons() {
  const auto completed = [](std::string_view store) {
    return fmt::format("SELECT date, subject_id, score FROM ({}) WHERE status = 'completed'",
                       store);
  };
  return fmt::format("({} UNION ALL {} UNION ALL {})", completed(primary_lessons),
                     completed(classroom_lessons), completed(language_lessons));
}

/// Answers `query` of the earlier stores' completed lessons, then of the study sessions', which
/// are kept together as they change. Its `{}` stands for a table of `date`, `subject_id` and
/// `score`.
template <class Row, class... Args>
std::vector<Row> of_completed_lessons(Connection& db, std::string_view query, const Args&... args) {
  static const std::string earlier = earlier_completed_lessons();
  auto rows = db.all<Row>(fmt::format(fmt::runtime(query), earlier), args...);
  static const std::string study =
      "(SELECT date, subject_id, score FROM study_history WHERE status = 'completed')";
  lists::append(rows, db.all<Row>(fmt::format(fmt::runtime(query), study), args...));
  return rows;
}

}  // namespace

std::string select_history(std::string_view columns, std::string_view condition) {
  // Each store is asked by itself: over a union, SQLite would work out the unused columns too.
  constexpr std::array stores{primary_lessons, classroom_lessons, language_lessons, study_lessons};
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
      case LessonSource::Study: return std::string{study_lessons};
    }
    throw std::logic_error("unknown lesson source");
  };
  return fmt::format("SELECT {} FROM ({}) WHERE owner_id = ?1", columns, store());
}

CompletedLessons completed_lessons(Connection& db, Date today,
                                   const std::optional<std::string>& subject_id) {
  const auto day = time::format_date(today);
  CompletedLessons found;
  using Sums = std::tuple<std::string, std::int64_t, std::int64_t, std::int64_t>;
  for (const auto& [subject, lessons, scored, passed] :
       of_completed_lessons<Sums>(db, R"sql(
           SELECT subject_id, COUNT(*), COUNT(score), COUNT(IIF(score >= ?2, 1, NULL)) FROM {}
           WHERE date <= ?1 GROUP BY subject_id)sql",
                                  day, mastery::pass_mark)) {
    found.by_subject[subject] += lessons;
    if (subject_id && subject != *subject_id) continue;
    found.lessons += lessons;
    found.scored += scored;
    found.passed += passed;
  }
  found.days = of_completed_lessons<std::string>(
      db, "SELECT DISTINCT date FROM {} WHERE date <= ?1 AND (?2 IS NULL OR subject_id = ?2)", day,
      subject_id);
  std::ranges::sort(found.days);
  const auto repeated = std::ranges::unique(found.days);
  found.days.erase(repeated.begin(), repeated.end());
  return found;
}

Completions completions(Connection& db, Date first, Date last,
                        const std::optional<std::string>& subject_id) {
  Completions days;
  using Counted = std::tuple<std::string, std::string, std::int64_t>;
  for (const auto& [date, subject, count] : of_completed_lessons<Counted>(
           db, R"sql(
           SELECT date, subject_id, COUNT(*) FROM {}
           WHERE date BETWEEN ?1 AND ?2 AND (?3 IS NULL OR subject_id = ?3)
           GROUP BY date, subject_id)sql",
           time::format_date(first), time::format_date(last), subject_id)) {
    days[date][subject] += count;
  }
  return days;
}

std::int64_t total(const Counts& counts) {
  std::int64_t sum = 0;
  for (const auto& [subject_id, count] : counts) sum += count;
  return sum;
}

Streaks streaks(const std::vector<std::string>& days, Date today) {
  constexpr std::chrono::days one_day{1};
  // Days that are no dates are left out.
  std::vector<Date> studied;
  for (const auto& date : days) {
    if (const auto day = time::parse_date(date)) studied.push_back(*day);
  }
  std::ranges::sort(studied);
  const auto repeated = std::ranges::unique(studied);
  studied.erase(repeated.begin(), repeated.end());
  Streaks found;
  std::int64_t run = 0;
  for (std::size_t at = 0; at < studied.size(); ++at) {
    const Date day = studied[at];
    run = at > 0 && studied[at - 1] == day - one_day ? run + 1 : 1;
    found.longest = std::max(found.longest, run);
    if (day == today || day == today - one_day) found.current = run;
  }
  return found;
}

}  // namespace reva::progress
