#include "commands/app_state.hpp"

#include "base/env.hpp"
#include "base/incoming.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "commands/areas.hpp"
#include "domain/schedule/daily_pass.hpp"
#include "focus/kiosk/release_token.hpp"
#include "portability/kept_from_restoring.hpp"
#include "portability/restores.hpp"
#include "shell/preparation.hpp"
#include "storage/config.hpp"
#include "storage/setting_values.hpp"
#include "storage/setup.hpp"
#include "system/processes/own_programs.hpp"

namespace reva::commands {
namespace {

constexpr std::size_t max_frontend_error_chars = 2000;

bool is_hour(std::string_view value) {
  return db::values::count(value) && text::parse<std::uint32_t>(value) < 24U;
}

bool is_minute(std::string_view value) {
  return db::values::count(value) && text::parse<std::uint32_t>(value) < 60U;
}

// The daily study time of an earlier desk, before each class had its own.
const db::Setting schedule_hour{"schedule_hour", db::Archived::Carried, is_hour};
const db::Setting schedule_minute{"schedule_minute", db::Archived::Carried, is_minute};

/// A setting that cannot be read is no reason to keep the desk from opening.
std::optional<std::string> setting(Connection& db, std::string_view key) {
  std::optional<std::string> value;
  log::on_failure(log::Level::Debug, "could not read a setting",
                  [&] { value = db::get_config(db, key); });
  return value;
}

std::optional<std::string> selected_focus(Connection& db) {
  std::optional<std::string> id;
  log::on_failure(log::Level::Debug, "could not read the preferred course",
                  [&] { id = mastery::get_profile(db, "preferred_focus"); });
  const auto* course = id ? catalog::course(*id) : nullptr;
  return course && course->kind == catalog::SubjectKind::Engineering ? id : std::nullopt;
}

void add_settings(AppStateView& view, Connection& db) {
  const auto read_number = [&](std::string_view key, std::uint32_t& number) {
    number = text::parse<std::uint32_t>(setting(db, key).value_or("")).value_or(number);
  };
  log::on_failure(log::Level::Debug, "could not read whether the desk is set up",
                  [&] { view.onboarded = db::set_up(db); });
  read_number(schedule_hour, view.schedule_hour);
  read_number(schedule_minute, view.schedule_minute);
  view.schedule_paused = domain::schedule::is_paused(db);
  view.kiosk_level = setting(db, "kiosk_level").value_or(std::string{default_kiosk_level});
  view.selected_focus = selected_focus(db);
}

void add_tutor(AppStateView& view, const agents::Selection& selection, Connection& db) {
  std::optional<agents::Choice> tutor;
  log::on_failure(log::Level::Debug, "could not read the desk's tutor",
                  [&] { tutor = selection.of_desk(db); });
  if (!tutor) return;
  view.model = std::move(tutor->model);
  view.agent = std::move(tutor->agent);
  view.custom_agent_bin = std::move(tutor->custom_bin);
}

void add_classroom(AppStateView& view, Connection& db, std::string_view today, Instant now) {
  // The daily pass runs once, and the blocks come from the day it leaves. Before the first run
  // screen is done it runs last, after the views, as it always has.
  std::vector<domain::schedule::Occurrence> day;
  if (view.onboarded) {
    day = domain::schedule::refresh_day(db, today, now);
    view.appointments = classroom::appointment_views(db, day);
  }
  view.classroom_programs = classroom::program_views(db, today);
  view.classroom_slots =
      classroom::slot_views(db, today, view.debug_day, time::Zone::system().to_local(now));
  view.classroom_due_count =
      std::ranges::count_if(view.classroom_slots, &classroom::ClassroomSlotView::owed);
  view.active_classroom_sessions = classroom::active_sessions(db);
  classroom::tell_preparations(
      db, view.active_classroom_sessions,
      [&] { return readiness::lessons_wanted_ahead(db, view.debug_day, now); }, now);
  if (!view.onboarded) day = domain::schedule::refresh_day(db, today, now);
  view.blocks = classroom::block_views(db, day, now);
}

void report_frontend_error(AppState& state, const std::string& message) {
  // Masked before the cut, which could leave a password's end without its address.
  const auto masked = incoming::report(message);
  const auto kept = text::first_chars(masked, max_frontend_error_chars);
  log::error("frontend: {}", kept);
  state.feed.say(fmt::format("interface: {}", kept));
}

}  // namespace

AppStateView get_app_state(AppState& state) {
  AppStateView view{
      .debug_day = state.debug_day,
      .enforcement_disarmed = kiosk::release_token().has_value(),
      .wakeups_unavailable = state.wakeups_unavailable,
      .helpers_unavailable = process::own_programs_failed(),
      .deepseek_key_configured =
          text::non_blank(env::get("DEEPSEEK_API_KEY")).has_value() || state.deepseek_key_stored,
      .focus = state.focus.view()};
  const auto db = state.db.lock();
  // One moment's view, and one lock of the file where each query would take its own. Deferred, it
  // reads beside a write of another connection, such as an import's restore, and writes only
  // where the day has changed.
  Transaction snapshot{db, Transaction::Mode::Deferred};
  const auto now = time::now();
  view.alarm = state.alarm.current(db);
  add_settings(view, db);
  add_tutor(view, state.selection, db);
  add_classroom(view, db, state.today(), now);
  view.restore_refused = domain::portability::kept_from_restoring(db, state.tutor_work);
  log::on_failure(log::Level::Debug, "could not read the count of restores",
                  [&] { view.restores = domain::portability::restores(db); });
  snapshot.commit();
  return view;
}

void add_app_state(Table& table) {
  table.sync("get_app_state", get_app_state);
  table.sync("report_frontend_error", report_frontend_error, {"message"});
}

}  // namespace reva::commands
