#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/time.hpp"
#include "storage/sqlite.hpp"

/// Every lesson that the learner ever had, as one history over the four stores that hold them.
namespace reva::progress {

/// `Study` is the study sessions. The others are lesson tables of earlier builds, and `Primary`
/// is their daily routine.
enum class LessonSource { Classroom, Language, Primary, Study };
BOOST_DESCRIBE_ENUM(LessonSource, Classroom, Language, Primary, Study)

/// A query for `columns` of the lessons that meet `condition`. Both can name `source`, `owner_id`,
/// `date`, `subject_id`, `title`, `status`, `score`, `can_read`, `review` and `started_at`.
/// `can_read` and `review` parse whole documents, so they are costly over many rows.
std::string select_history(std::string_view columns, std::string_view condition);
/// The same of the stores of earlier builds alone, without the study sessions.
std::string select_earlier_history(std::string_view columns, std::string_view condition);

/// A query for `columns` of the one lesson of `source` whose owner id is `?1`, found by its key.
std::string select_lesson(std::string_view columns, LessonSource source);

/// Lessons by subject. Only damaged or hand-made data has lessons of none.
using Counts = std::map<std::optional<std::string>, std::int64_t>;
/// By the date as it is stored, which in old data may be any text.
using Completions = std::map<std::string, Counts>;

/// What the lessons completed up to and including a day add up to.
struct CompletedLessons {
  std::int64_t lessons = 0;
  /// Those of every subject, whichever were asked for.
  Counts by_subject;
};
/// Of one subject, or of all of them.
CompletedLessons completed_lessons(Connection& db, Date today,
                                   const std::optional<std::string>& subject_id = {});

/// Each day up to and including `today` that has a completed lesson, as it is stored, in order.
/// Of one subject, or of all of them.
std::vector<std::string> study_days(Connection& db, Date today,
                                    const std::optional<std::string>& subject_id = {});

/// The number of `study_days` of all subjects and their current streak, found without reading
/// every day.
struct RecentDays {
  std::int64_t days = 0;
  std::int64_t streak = 0;
};
RecentDays recent_days(Connection& db, Date today);

/// Of the lessons completed up to and including a day, those that have a score, and those whose
/// score reached the pass mark.
struct Scores {
  std::int64_t scored = 0;
  std::int64_t passed = 0;
};
Scores scores(Connection& db, Date today);

/// The lessons completed from `first` through `last`, by day.
Completions completions(Connection& db, Date first, Date last,
                        const std::optional<std::string>& subject_id = {});
std::int64_t total(const Counts& counts);

/// In days of study in a row.
struct Streaks {
  /// A run that ended yesterday still counts, since today's lesson may yet come.
  std::int64_t current = 0;
  std::int64_t longest = 0;
};
Streaks streaks(const std::vector<std::string>& days, Date today);

}  // namespace reva::progress
