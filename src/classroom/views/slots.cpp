#include "classroom/views/slots.hpp"

#include <map>

#include <fmt/core.h>

#include "base/lists.hpp"
#include "domain/schedule/daily_pass.hpp"
#include "domain/sessions/records.hpp"

namespace reva::classroom {
namespace {

namespace schedule = domain::schedule;
using domain::sessions::Status;
using schedule::Disposition;
using Appointment = std::optional<schedule::Occurrence>;

/// The status of the newest class session that was planned for the day, by study time.
std::map<std::int64_t, Status> sessions_by_slot(Connection& db, std::string_view today) {
  const auto newest_first = db.all<std::pair<std::int64_t, Status>>(R"sql(
      SELECT json_extract(context_json, '$.selection.slot_id'), status FROM study_sessions
      WHERE owner_kind = 'class'
        AND json_extract(context_json, '$.selection.service_date') = ?1
        AND json_type(context_json, '$.selection.slot_id') = 'integer'
      ORDER BY +rowid DESC)sql",
                                                                    today);
  return {newest_first.begin(), newest_first.end()};
}

struct SlotState {
  /// Whether a lesson, or a decision against one, has used the study time up for the day.
  bool consumed = false;
  bool in_progress = false;
};

/// What is read once for the views of all study times.
class StudyDay {
 public:
  StudyDay(Connection& db, std::string_view today, bool debug_day, LocalTime now)
      : db_(db),
        today_(today),
        debug_day_(debug_day),
        now_(now),
        paused_(schedule::is_paused(db)),
        appointments_(schedule::day_by_rule(db, today)),
        legacy_lessons_(schedule::legacy_lessons(db, today)),
        sessions_(sessions_by_slot(db, today)) {}

  ClassroomSlotView view(const SlotRow& slot) const {
    const auto found = appointments_.find(slot.id);
    const Appointment appointment =
        found == appointments_.end() ? std::nullopt : Appointment{found->second};
    const SlotState state = slot_state(slot, appointment);
    return {.id = slot.id,
            .subject_id = slot.subject_id,
            .durations = slot.durations,
            .starts = clock_text(slot.starts),
            .label = slot.label,
            .short_code = slot.short_code,
            .kind = slot.kind,
            .hour = slot.hour,
            .minute = slot.minute,
            .weekdays = slot.weekdays,
            .enabled = slot.enabled,
            .owed = slot.active() && !paused_ && !state.consumed && has_come(slot, appointment),
            // A study time of a class turned off makes no appointment, so it has no next start.
            .next_fire_at = slot.active() ? next_time(slot, appointment, state.consumed) : "",
            .in_progress = state.in_progress,
            .source = slot.source,
            .occurrence_id = appointment.transform([](const auto& one) { return one.id; }),
            .disposition = appointment.transform([](const auto& one) { return one.disposition; })};
  }

 private:
  SlotState slot_state(const SlotRow& slot, const Appointment& appointment) const {
    if (const auto lesson = legacy_lessons_.find(slot.id); lesson != legacy_lessons_.end()) {
      return {.consumed = true, .in_progress = lesson->second.disposition == Disposition::Started};
    }
    // The appointment is the record of what took the time; a lesson that gave it back has not.
    if (appointment) {
      return {.consumed = appointment->consumed(),
              .in_progress = appointment->disposition == Disposition::Started};
    }
    if (const auto session = sessions_.find(slot.id); session != sessions_.end()) {
      return {.consumed = true, .in_progress = !is_finished(session->second)};
    }
    return {};
  }

  /// An appointment moved to another time of the day comes at that time, not at its study time's.
  std::string next_time(const SlotRow& slot, const Appointment& appointment, bool consumed) const {
    if (appointment && appointment->pending()) {
      auto moved = fmt::format("{}T{}:00", appointment->local_date, appointment->local_time);
      if (moved > time::format(now_, "%Y-%m-%dT%H:%M:%S")) return moved;
    }
    return next_fire_at(slot, now_, consumed);
  }

  bool has_come(const SlotRow& slot, const Appointment& appointment) const {
    if (debug_day_) return !appointment || appointment->pending();
    if (appointment) return appointment->disposition == Disposition::Due;
    const Date date = time::date_of(now_);
    const Weekday weekday = weekday_of(date);
    return slot.meets_on(weekday) && now_ >= slot.start_on(weekday).on(date);
  }

  Connection& db_;
  std::string_view today_;
  bool debug_day_;
  LocalTime now_;
  bool paused_;
  std::map<std::int64_t, schedule::Occurrence> appointments_;
  std::map<std::int64_t, schedule::LegacyLesson> legacy_lessons_;
  std::map<std::int64_t, Status> sessions_;
};

}  // namespace

std::vector<ClassroomSlotView> slot_views(Connection& db, std::string_view today, bool debug_day,
                                          LocalTime now) {
  const StudyDay day{db, today, debug_day, now};
  return lists::map(slot_rows(db), [&](const SlotRow& slot) { return day.view(slot); });
}

}  // namespace reva::classroom
