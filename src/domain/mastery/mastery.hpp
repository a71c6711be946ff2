#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/sqlite.hpp"

/// How well the learner knows each topic, and when it is due for review.
/// Days are study days, written "%Y-%m-%d".
namespace reva::mastery {

/// The least score with which a check is passed.
inline constexpr double pass_mark = 0.8;

enum class State { Unseen, Introduced, Practicing, Struggling, Mastered, Maintenance, Decayed };
BOOST_DESCRIBE_ENUM(State, Unseen, Introduced, Practicing, Struggling, Mastered, Maintenance,
                    Decayed)

constexpr bool is_completed(State state) {
  return state == State::Mastered || state == State::Maintenance;
}

/// Checked at least once, with whatever score: enough to count as a met prerequisite.
constexpr bool is_checked(State state) {
  return state != State::Unseen && state != State::Introduced;
}

constexpr bool is_shaky(State state) {
  return state == State::Struggling || state == State::Decayed;
}

struct Mastery {
  std::int64_t concept_id = 0;
  State state = State::Unseen;
  /// The moving average of the check scores, from 0 to 1.
  double score_ema = 0;
  /// The number of graded checks.
  std::int64_t encounters = 0;
  std::optional<std::string> last_seen_date;
  std::optional<std::string> next_review_date;
  std::int64_t review_interval_days = 7;
  std::string teacher_notes;
  /// The day from which the gap between two passes is measured.
  std::optional<std::string> last_assessed_date;
};
BOOST_DESCRIBE_STRUCT(Mastery, (),
                      (concept_id, state, score_ema, encounters, last_seen_date, next_review_date,
                       review_interval_days, teacher_notes, last_assessed_date))

struct MasteryEntry {
  std::int64_t id = 0;
  std::string slug;
  std::string title;
  std::string category;
  State state = State::Unseen;
  double score_ema = 0;
};
BOOST_DESCRIBE_STRUCT(MasteryEntry, (), (id, slug, title, category, state, score_ema))

/// A topic that was never met has a fresh record.
Mastery get(Connection& db, std::int64_t concept_id);

void record_course_read(Connection& db, std::int64_t concept_id, std::string_view today);
/// Records a graded check; `score` is the share of right answers.
Mastery record_quiz_outcome(Connection& db, std::int64_t concept_id, std::string_view today,
                            double score);

/// The active topics of a course, by category and then title.
std::vector<MasteryEntry> overview(Connection& db, std::string_view focus);

std::optional<std::string> get_profile(Connection& db, std::string_view key);

/// A text that is no date comes back unchanged.
std::string add_days(std::string_view date, std::int64_t days);

}  // namespace reva::mastery
