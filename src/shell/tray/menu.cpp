/*
 * Turns a set of facts already read into the menu's entries and the tooltip, without touching the
 * state or the database. The top of the menu is chosen in order: a missing setup, then a current
 * alarm, then the next class. Today's appointments and the fixed entries follow. An entry's id is
 * what the menu's choice handler receives, so the prefixes and colons written here must stay as
 * that handler splits them.
 */
#include "shell/tray/menu.hpp"

#include <algorithm>
#include <ranges>

#include "base/lists.hpp"
#include "base/product.hpp"
#include "focus/alarm/due.hpp"

namespace reva::tray {
namespace {

using alarm::AlarmView;
using platform::MenuEntry;
using readiness::Readiness;
using Menu = std::vector<MenuEntry>;

constexpr std::ptrdiff_t max_appointments = 6;
const MenuEntry separator;

// The last field says whether the entry can be chosen: a note is shown but cannot be clicked.
MenuEntry note(std::string id, std::string text) { return {std::move(id), std::move(text), false}; }

// A snooze takes precedence over the readiness. An end that cannot be parsed is shown as stored.
std::string alarm_state(const AlarmView& alarm, const time::Zone& zone) {
  if (alarm.snoozed_until) {
    const auto end = time::parse_rfc3339(*alarm.snoozed_until);
    return "due, snoozed until " +
           (end ? time::format(zone.to_local(*end), "%H:%M") : *alarm.snoozed_until);
  }
  switch (alarm.readiness) {
    case Readiness::Preparing: return "due, lesson preparing…";
    case Readiness::Ready: return "ready, due now";
    case Readiness::Failed:
      return alarm.cut_off() ? "due, preparation did not finish" : "due, preparation failed";
    case Readiness::Unprepared: return "due, lesson not prepared yet";
    case Readiness::LessonOpen: return "due, your paused lesson is waiting";
  }
  return "due";
}

Menu alarm_section(const AlarmView& alarm, const time::Zone& zone) {
  Menu menu{note("alarm", fmt::format("{} · {}", alarm.label, alarm_state(alarm, zone)))};
  if (alarm.queued > 0) {
    menu.push_back(note("queued", fmt::format("{} more waiting behind it", alarm.queued)));
  }
  menu.push_back({"start:" + alarm.occurrence_id, "Start " + alarm.label});
  if (!alarm.rings()) return menu;
  for (const auto minutes : alarm::snooze_minutes) {
    // The handler splits the minutes off at the last colon, so an occurrence id may itself hold
    // colons.
    menu.push_back({fmt::format("snooze:{}:{}", alarm.occurrence_id, minutes),
                    fmt::format("Snooze {} min", minutes)});
  }
  return menu;
}

/// A study time's next start is a wall time of this machine ("2026-03-02T07:30:00"); an instant
/// with its offset is read as well.
std::optional<LocalTime> local_start(const std::string& stored, const time::Zone& zone) {
  if (const auto instant = time::parse_rfc3339(stored)) return zone.to_local(*instant);
  // A wall time has no offset, so the Z is added only to let it parse. Its digits are then taken
  // as local time without conversion: 07:30:00 stays 07:30 in every zone.
  const auto wall = time::parse_rfc3339(stored + "Z");
  if (!wall) return std::nullopt;
  return LocalTime{std::chrono::floor<std::chrono::seconds>(wall->time_since_epoch())};
}

// A start at 07:30 on Monday, 2 March 2026 reads "today 07:30" on that day and "Mon 07:30" before
// it. A start that cannot be read is shown as stored.
std::string when(const std::string& stored, const time::Zone& zone, Instant now) {
  const auto start = local_start(stored, zone);
  if (!start) return stored;
  const LocalTime local = *start;
  const bool today = time::date_of(local) == time::date_of(zone.to_local(now));
  return time::format(local, today ? "today %H:%M" : "%a %H:%M");
}

std::string next_class(const MenuFacts& facts, const time::Zone& zone, Instant now) {
  if (facts.paused) return "Appointments paused";
  const auto ahead = lists::filter(facts.slots, [](const auto& slot) {
    return slot.enabled && !slot.owed && !slot.next_fire_at.empty();
  });
  // A paused class keeps its study times, which ring again once it is on.
  if (ahead.empty()) return facts.slots.empty() ? "No study times set" : "No study time ahead";
  // The list is not empty here, so the iterator can be dereferenced. The starts are compared as
  // text, which is time order as long as they share one format.
  const auto& next =
      *std::ranges::min_element(ahead, {}, &classroom::ClassroomSlotView::next_fire_at);
  return fmt::format("Next: {} · {}", next.label, when(next.next_fire_at, zone, now));
}

/// Lessons done at will keep no appointment, so the desk still rings at the next one: the heading
/// says so rather than leave them to look like lessons still to come.
std::string today_heading(const MenuFacts& facts) {
  using domain::schedule::Disposition;
  const auto in = [&](Disposition disposition) {
    return std::ranges::count(facts.appointments, disposition,
                              &classroom::AppointmentView::disposition);
  };
  const auto next = std::ranges::find(facts.appointments, Disposition::Scheduled,
                                      &classroom::AppointmentView::disposition);
  // With 3 lessons completed today and 1 appointment completed, 2 were done early. A due
  // appointment, or none still scheduled, leaves the plain heading.
  const auto early = facts.lessons_today - in(Disposition::Completed);
  if (in(Disposition::Due) > 0 || next == facts.appointments.end() || early <= 0) return "Today";
  return fmt::format("Today · {} done early · still rings {}", early, next->local_time);
}

Menu today_section(const MenuFacts& facts) {
  const auto& appointments = facts.appointments;
  // Leaving out the separator as well keeps the menu from showing two in a row.
  if (appointments.empty()) return {};
  Menu menu{note("today", today_heading(facts))};
  // Only the rows are capped at six; the heading counts over the whole list.
  for (const auto& one : appointments | std::views::take(max_appointments)) {
    menu.push_back(note("appt:" + one.id, fmt::format("  {} {} · {}", one.local_time, one.label,
                                                      enums::name(one.disposition))));
  }
  menu.push_back(separator);
  return menu;
}

}  // namespace

Menu build(const MenuFacts& facts, const time::Zone& zone, Instant now) {
  Menu menu = !facts.set_up ? Menu{note("next", "Your classes wait for the setup.")}
              : facts.alarm ? alarm_section(*facts.alarm, zone)
                            : Menu{note("next", next_class(facts, zone, now))};
  menu.push_back(separator);
  if (facts.set_up) lists::append(menu, today_section(facts));
  menu.push_back({"open", fmt::format("Open {}", product::name)});
  menu.push_back(facts.paused ? MenuEntry{"resume", "Resume appointments"}
                              : MenuEntry{"pause", "Pause appointments"});
  menu.push_back(separator);
  // Greyed out while the alarm rings or a session holds the desk. The quit itself checks again,
  // since a menu can be older than the state.
  menu.push_back({"quit", fmt::format("Quit {}", product::name),
                  !(facts.alarm && facts.alarm->rings()) && !facts.desk_held});
  return menu;
}

std::string tooltip(const std::optional<AlarmView>& alarm) {
  if (!alarm) return std::string{product::name};
  const auto news = [&] {
    if (alarm->snoozed_until) return alarm->label + " snoozed";
    if (alarm->readiness == Readiness::Preparing) return "preparing " + alarm->label;
    // A preparation that was cut off reads as due, not as needing a retry.
    const bool retries = alarm->readiness == Readiness::Failed && !alarm->cut_off();
    return alarm->label + (retries ? " needs a retry" : " due");
  };
  return fmt::format("{} · {}", product::name, news());
}

}  // namespace reva::tray
