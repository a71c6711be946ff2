#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/programs/weekly_pattern.hpp"
#include "storage/sqlite.hpp"

/// Appointments: the dated firings of the weekly study times, which are called rules here.
namespace reva::domain::schedule {

using classroom::ClockTime;

/// `Completed` and `Skipped` are final. A missed appointment can still be made up or skipped.
enum class Disposition { Scheduled, Due, Started, Completed, Skipped, Missed };
BOOST_DESCRIBE_ENUM(Disposition, Scheduled, Due, Started, Completed, Skipped, Missed)

/// One appointment. It keeps what its rule said at the time, so an edit never rewrites past days.
struct Occurrence {
  std::string id;
  /// Absent once the rule has been deleted.
  std::optional<std::int64_t> rule_id;
  std::string course_id;
  std::int64_t rule_revision = 0;
  std::string local_date;
  /// The planned "HH:MM", even where a change of the clocks moved `fires_at`.
  std::string local_time;
  std::string timezone;
  std::string fires_at;
  std::int64_t duration_minutes = 0;
  Disposition disposition{};
  /// What took it: "study:", "classroom:" or "language:" and that session's id, or
  /// `let_go_ref` for a time that a schedule change let go.
  std::optional<std::string> session_ref;
  std::string created_at;
  std::string updated_at;
  /// When it started while it is `Started`; after that, when it ended.
  std::optional<std::string> resolved_at;

  /// Whether it still waits for its lesson.
  bool pending() const {
    return disposition == Disposition::Scheduled || disposition == Disposition::Due;
  }
  /// Whether it has used up its study time for the day.
  bool consumed() const { return !pending() && disposition != Disposition::Missed; }
};
BOOST_DESCRIBE_STRUCT(Occurrence, (),
                      (id, rule_id, course_id, rule_revision, local_date, local_time, timezone,
                       fires_at, duration_minutes, disposition, session_ref, created_at, updated_at,
                       resolved_at))

/// The `session_ref` of a study session.
std::string study_ref(std::string_view session_id);
/// The study session that took the appointment, if one did.
std::optional<std::string> study_session_of(const Occurrence& appointment);
/// The `session_ref` of an appointment that a schedule change let go, since its hour had already
/// passed when the learner made the change: no session took it, and it is no skip of theirs.
inline constexpr std::string_view let_go_ref = "change:let-go";

/// The appointment, which a page may name after it left the desk: that is refused in words.
Occurrence get(Connection& db, std::string_view id);
/// Nothing once the appointment has gone with its rule.
std::optional<Occurrence> find(Connection& db, std::string_view id);
std::optional<Occurrence> today_for_rule(Connection& db, std::int64_t rule_id,
                                         std::string_view local_date);
/// The day's appointments of the rules that still exist, by rule: one reading for all of them.
std::map<std::int64_t, Occurrence> day_by_rule(Connection& db, std::string_view local_date);
/// The started appointment that a session runs in.
std::optional<Occurrence> started_by(Connection& db, std::string_view session_ref);

/// The day's appointments, after the missed ones of the two weeks before it. Neither this nor the
/// history lists what a schedule change let go as it was made.
std::vector<Occurrence> agenda(Connection& db, std::string_view service_date);
/// The class's appointments, latest first.
std::vector<Occurrence> history(Connection& db, std::string_view course_id, std::int64_t limit);
/// The distinct times of the day's pending appointments, moved ones included.
std::vector<ClockTime> unfired_times_today(Connection& db, std::string_view date);

/// A lesson of the older classroom or language tables, as an appointment would record it.
struct LegacyLesson {
  std::string session_ref;
  Disposition disposition{};
};
/// The day's lessons of the older tables, by the study time that planned them.
std::map<std::int64_t, LegacyLesson> legacy_lessons(Connection& db, std::string_view local_date);
std::optional<LegacyLesson> legacy_lesson(Connection& db, std::int64_t rule_id,
                                          std::string_view local_date);

}  // namespace reva::domain::schedule
