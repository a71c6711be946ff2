#include "classroom/progress/pulse.hpp"

#include <map>

#include "base/lists.hpp"
#include "base/text.hpp"
#include "classroom/progress/history.hpp"
#include "domain/programs/pace.hpp"
#include "domain/programs/slot_rows.hpp"
#include "domain/schedule/daily_pass.hpp"

namespace reva::progress {
namespace {

constexpr std::chrono::weeks earlier_weeks_shown{25};

/// A subject's short code and lesson length. Old lessons may name one that has no programme.
std::pair<std::string, std::int64_t> code_and_minutes(Connection& db, std::string_view subject_id) {
  const auto stored = db.first<std::pair<std::string, std::int64_t>>(
      "SELECT short_code, session_minutes FROM classroom_programs WHERE subject_id = ?1",
      subject_id);
  if (stored) return *stored;
  return {text::ascii_upper(text::first_chars(subject_id, 2)), classroom::default_session_minutes};
}

/// Each subject's code and length, looked up once for all the days shown.
class Subjects {
 public:
  explicit Subjects(Connection& db) : db_(db) {}

  const std::pair<std::string, std::int64_t>& operator[](const std::string& subject_id) {
    auto known = known_.find(subject_id);
    if (known == known_.end()) {
      known = known_.emplace(subject_id, code_and_minutes(db_, subject_id)).first;
    }
    return known->second;
  }

 private:
  Connection& db_;
  std::map<std::string, std::pair<std::string, std::int64_t>, std::less<>> known_;
};

PulseDay pulse_day(Subjects& subjects, const Completions& days, Date date) {
  PulseDay day{.date = time::format_date(date)};
  if (!days.contains(day.date)) return day;
  for (const auto& [subject_id, count] : days.at(day.date)) {
    day.completed += count;
    // A lesson of no subject has no code to show, and takes the usual length.
    if (!subject_id) {
      day.minutes += count * classroom::default_session_minutes;
      continue;
    }
    const auto& [code, minutes] = subjects[*subject_id];
    day.minutes += count * minutes;
    if (!lists::contains(day.classes, code)) day.classes.push_back(code);
  }
  return day;
}

/// A class without a target of its own aims at what it has scheduled.
std::int64_t week_target_minutes(Connection& db) {
  const auto targets = db.all<std::pair<std::string, std::int64_t>>(
      "SELECT subject_id, target_weekly_minutes FROM classroom_programs WHERE enabled = 1");
  std::int64_t sum = 0;
  for (const auto& [subject_id, target] : targets) {
    const auto minutes = target > 0 ? target : classroom::weekly_minutes_scheduled(db, subject_id);
    // The planner stores a target of any size.
    sum += std::clamp<std::int64_t>(minutes, 0, INT64_MAX - sum);
  }
  return sum;
}

/// The share of the scored lessons that passed. Nothing until a lesson has a score.
std::optional<double> pass_rate(const Scores& scores) {
  if (scores.scored == 0) return std::nullopt;
  return static_cast<double>(scores.passed) / static_cast<double>(scores.scored);
}

}  // namespace

StudyPulse pulse(Connection& db, std::string_view today) {
  const Date last = domain::schedule::parse_study_day(today);
  const Date monday = last - (std::chrono::weekday{last} - std::chrono::Monday);
  const Date first = monday - earlier_weeks_shown;
  const CompletedLessons lessons = completed_lessons(db, last);
  const auto studied = study_days(db, last);
  const auto [current, longest] = streaks(studied, last);

  StudyPulse found{.today = std::string{today},
                   .streak = current,
                   .longest_streak = longest,
                   .study_days = std::ssize(studied),
                   .completed_sessions = lessons.lessons,
                   .week_target_minutes = week_target_minutes(db),
                   .pass_rate = pass_rate(scores(db, last))};
  const Completions days = completions(db, first, last);
  Subjects subjects{db};
  for (Date date = first; date <= last; date += std::chrono::days{1}) {
    const PulseDay& day = found.days.emplace_back(pulse_day(subjects, days, date));
    if (date < monday) continue;
    found.week_minutes += day.minutes;
    found.week_sessions += day.completed;
  }
  return found;
}

}  // namespace reva::progress
