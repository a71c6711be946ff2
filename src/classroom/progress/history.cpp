#include "classroom/progress/history.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <set>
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

std::string select_from(std::string_view store, std::string_view columns,
                        std::string_view condition) {
  return fmt::format("SELECT {} FROM ({}) WHERE {}", columns, store, condition);
}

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

/// The study sessions' completed lessons that are not on a day up to `?1`, with their `subject_id`
/// and `score`. They are few, and found through the summary's index of their days.
constexpr std::string_view not_yet_studied = R"sql((
    SELECT subject_id, score FROM study_history WHERE status = 'completed' AND date IS NULL
    UNION ALL
    SELECT subject_id, score FROM study_history WHERE status = 'completed' AND date > ?1))sql";

/// The study sessions' counts take in their lessons of every day, less those not yet studied.
Counts completed_by_subject(Connection& db, const std::string& day) {
  using Counted = std::pair<std::optional<std::string>, std::int64_t>;
  static const std::string earlier =
      fmt::format("SELECT subject_id, COUNT(*) FROM {} WHERE date <= ?1 GROUP BY subject_id",
                  earlier_completed_lessons());
  Counts counts;
  for (const auto& [subject, lessons] : db.all<Counted>(earlier, day)) counts[subject] += lessons;
  for (const auto& [subject, lessons] : db.all<Counted>(
           "SELECT subject_id, SUM(lessons) FROM study_counts WHERE status = 'completed' "
           "GROUP BY subject_id")) {
    counts[subject] += lessons;
  }
  static const std::string later =
      fmt::format("SELECT subject_id, COUNT(*) FROM {} GROUP BY subject_id", not_yet_studied);
  for (const auto& [subject, lessons] : db.all<Counted>(later, day)) counts[subject] -= lessons;
  return counts;
}

/// The days of both, in order and without repeats. Neither repeats a day, and the study
/// sessions' come in order.
std::vector<std::string> merged(std::vector<std::string> earlier,
                                const std::vector<std::string>& study) {
  std::ranges::sort(earlier);
  std::vector<std::string> days;
  days.reserve(earlier.size() + study.size());
  std::ranges::set_union(earlier, study, std::back_inserter(days));
  return days;
}

/// Each day of the earlier stores' completed lessons, of one subject or of all of them.
std::vector<std::string> earlier_days(Connection& db, const std::string& day,
                                      const std::optional<std::string>& subject_id) {
  static const std::string earlier = fmt::format(
      "SELECT DISTINCT date FROM {} WHERE date <= ?1 AND (?2 IS NULL OR subject_id = ?2)",
      earlier_completed_lessons());
  return db.all<std::string>(earlier, day, subject_id);
}

std::vector<std::string> days_of_study(Connection& db, const std::string& day) {
  return merged(
      earlier_days(db, day, std::nullopt),
      db.all<std::string>("SELECT date FROM study_days WHERE date <= ?1 ORDER BY date", day));
}

std::vector<std::string> days_of_subject(Connection& db, const std::string& day,
                                         const std::string& subject_id) {
  return merged(earlier_days(db, day, subject_id), db.all<std::string>(R"sql(
      SELECT DISTINCT date FROM study_history
      WHERE status = 'completed' AND subject_id = ?2 AND date <= ?1 ORDER BY date)sql",
                                                                       day, subject_id));
}

}  // namespace

std::string select_history(std::string_view columns, std::string_view condition) {
  return fmt::format("{} UNION ALL {}", select_earlier_history(columns, condition),
                     select_from(study_lessons, columns, condition));
}

std::string select_earlier_history(std::string_view columns, std::string_view condition) {
  // Each store is asked by itself: over a union, SQLite would work out the unused columns too.
  constexpr std::array stores{primary_lessons, classroom_lessons, language_lessons};
  const auto select = [&](std::string_view store) {
    return select_from(store, columns, condition);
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
  CompletedLessons found{.by_subject = completed_by_subject(db, time::format_date(today))};
  for (const auto& [subject, lessons] : found.by_subject) {
    if (!subject_id || subject == *subject_id) found.lessons += lessons;
  }
  return found;
}

std::vector<std::string> study_days(Connection& db, Date today,
                                    const std::optional<std::string>& subject_id) {
  const auto day = time::format_date(today);
  return subject_id ? days_of_subject(db, day, *subject_id) : days_of_study(db, day);
}

RecentDays recent_days(Connection& db, Date today) {
  constexpr std::string_view on_day = "SELECT 1 FROM study_days WHERE date = ?1";
  const auto day = time::format_date(today);
  const auto earlier = earlier_days(db, day, std::nullopt);
  RecentDays found{
      .days = db.one<std::int64_t>("SELECT COUNT(*) FROM study_days") -
              db.one<std::int64_t>("SELECT COUNT(*) FROM study_days WHERE date > ?1", day)};
  for (const auto& date : earlier) found.days += db.exists(on_day, date) ? 0 : 1;

  // A day in the desk's own form is looked up by its date. Any other form can stand for any
  // date, so those are read whole, with the earlier stores' days, through the index that keeps
  // them: the condition is the index's own, so that SQLite reads that index.
  auto read_whole = db.all<std::string>(R"sql(
      SELECT date FROM study_days
      WHERE date NOT GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]' AND date <= ?1)sql",
                                        day);
  lists::append(read_whole, earlier);
  std::set<Date> dates;
  for (const auto& date : read_whole) {
    if (const auto parsed = time::parse_date(date)) dates.insert(*parsed);
  }
  const auto studied = [&](Date date) {
    return dates.contains(date) || db.exists(on_day, time::format_date(date));
  };
  // As `streaks` counts: a run that ended yesterday still counts.
  constexpr std::chrono::days one_day{1};
  for (Date date = studied(today) ? today : today - one_day; studied(date); date -= one_day) {
    ++found.streak;
  }
  return found;
}

Scores scores(Connection& db, Date today) {
  using Sums = std::pair<std::int64_t, std::int64_t>;
  constexpr std::string_view sums = "SELECT COUNT(score), COUNT(IIF(score >= ?2, 1, NULL)) FROM {}";
  static const std::string earlier =
      fmt::format(fmt::runtime(sums), earlier_completed_lessons()) + " WHERE date <= ?1";
  static const std::string later = fmt::format(fmt::runtime(sums), not_yet_studied);
  const auto day = time::format_date(today);
  const auto [scored, passed] = db.one<Sums>(earlier, day, mastery::pass_mark);
  const auto [scored_ever, passed_ever] = db.one<Sums>(
      "SELECT IFNULL(SUM(lessons), 0), IFNULL(SUM(IIF(score >= ?1, lessons, 0)), 0) "
      "FROM study_scores",
      mastery::pass_mark);
  const auto [scored_later, passed_later] = db.one<Sums>(later, day, mastery::pass_mark);
  return {.scored = scored + scored_ever - scored_later,
          .passed = passed + passed_ever - passed_later};
}

Completions completions(Connection& db, Date first, Date last,
                        const std::optional<std::string>& subject_id) {
  Completions days;
  using Counted = std::tuple<std::string, std::optional<std::string>, std::int64_t>;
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
