#include "classroom/progress/pulse.hpp"

#include "base/lists.hpp"
#include "base/text.hpp"
#include "classroom/progress/history.hpp"
#include "domain/mastery/mastery.hpp"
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

PulseDay pulse_day(Connection& db, const Completions& days, Date date) {
  PulseDay day{.date = time::format_date(date)};
  if (!days.contains(day.date)) return day;
  for (const auto& [subject_id, count] : days.at(day.date)) {
    const auto [code, minutes] = code_and_minutes(db, subject_id);
    day.completed += count;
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

/// The completed lessons by day, and the share of those with a score that passed, in one reading.
std::pair<Completions, std::optional<double>> completions_and_pass_rate(Connection& db,
                                                                        Date today) {
  const auto lessons = db.all<std::tuple<std::string, std::string, std::optional<double>>>(
      select_history("date, subject_id, score", completed_up_to), time::format_date(today));
  Completions days;
  std::int64_t scored = 0;
  std::int64_t passed = 0;
  for (const auto& [date, subject_id, score] : lessons) {
    ++days[date][subject_id];
    if (!score) continue;
    ++scored;
    if (*score >= mastery::pass_mark) ++passed;
  }
  if (scored == 0) return {std::move(days), std::nullopt};
  return {std::move(days), static_cast<double>(passed) / static_cast<double>(scored)};
}

}  // namespace

StudyPulse pulse(Connection& db, std::string_view today) {
  const Date last = domain::schedule::parse_study_day(today);
  const Date monday = last - (std::chrono::weekday{last} - std::chrono::Monday);
  const auto [days, pass_rate] = completions_and_pass_rate(db, last);
  const auto [current, longest] = streaks(days, last);

  StudyPulse found{.today = std::string{today},
                   .streak = current,
                   .longest_streak = longest,
                   .study_days = std::ssize(days),
                   .week_target_minutes = week_target_minutes(db),
                   .pass_rate = pass_rate};
  for (const auto& [date, counts] : days) found.completed_sessions += total(counts);
  for (Date date = monday - earlier_weeks_shown; date <= last; date += std::chrono::days{1}) {
    const PulseDay& day = found.days.emplace_back(pulse_day(db, days, date));
    if (date < monday) continue;
    found.week_minutes += day.minutes;
    found.week_sessions += day.completed;
  }
  return found;
}

}  // namespace reva::progress
