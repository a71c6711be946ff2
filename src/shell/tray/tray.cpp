#include "shell/tray/tray.hpp"

#include "base/error.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "classroom/progress/history.hpp"
#include "domain/schedule/daily_pass.hpp"
#include "shell/tray/menu.hpp"
#include "shell/tray/panel.hpp"
#include "shell/wakeups.hpp"
#include "shell/windows.hpp"
#include "storage/setup.hpp"

namespace reva::tray {
namespace {

/// What cannot be read is left out: the menu must always offer its way to open and to quit.
MenuFacts read_facts(AppState& state, std::optional<alarm::AlarmView> alarm) {
  MenuFacts facts{.alarm = std::move(alarm), .desk_held = state.desk_held()};
  const auto db = state.db.lock();
  log::on_failure(log::Level::Warn, "menu bar refresh failed", [&] {
    // One moment's view, as the window's state reads it: deferred, it reads beside a restore's
    // write, and writes only where the day has changed.
    Transaction snapshot{db, Transaction::Mode::Deferred};
    facts.set_up = db::set_up(db);
    facts.paused = domain::schedule::is_paused(db);
    facts.slots = classroom::slot_views(db, state.today(), state.debug_day, time::local_now());
    if (facts.set_up) {
      facts.appointments = classroom::refresh_appointments(db, state.today(), time::now());
    }
    const Date today = domain::schedule::parse_study_day(state.today());
    facts.lessons_today = progress::total(progress::completions(db, today, today)[state.today()]);
    snapshot.commit();
  });
  return facts;
}

/// `choice` is the appointment's id, a colon and the minutes.
void snooze(AppState& state, std::string_view choice) {
  const auto colon = choice.rfind(':');
  if (colon == std::string_view::npos) return;
  const auto minutes = text::parse<std::uint32_t>(choice.substr(colon + 1));
  if (!minutes) throw Refusal("bad snooze");
  state.alarm.snooze(choice.substr(0, colon), *minutes);
}

void handle(AppState& state, const std::string& id) {
  const auto attempt = [](std::string_view what, auto action) {
    log::on_failure(log::Level::Warn, fmt::format("{} from the menu bar failed", what), action);
  };
  if (id == "open") show_window(state);
  if (id == "quit") log::on_failure(log::Level::Warn, "quit refused", [&] { quit(state); });
  if (id == "pause" || id == "resume") {
    attempt(id,
            [&] { id == "pause" ? shell::pause_schedule(state) : shell::resume_schedule(state); });
    // The change is stored even when the wake-ups could not follow it.
    state.alarm.evaluate();
  }
  if (const auto occurrence_id = text::strip_prefix(id, "start:")) {
    attempt("start",
            [&] { start_from_outside(state, state.alarm.current(), std::string{*occurrence_id}); });
  }
  if (const auto choice = text::strip_prefix(id, "snooze:")) {
    attempt("snooze", [&] { snooze(state, *choice); });
  }
}

void refuse_quit_while_held(const AppState& state) {
  if (state.alarm_ringing) throw Refusal("The study alarm is ringing. Start the lesson first.");
  if (state.desk_held()) {
    throw Refusal("A focused session holds the desk. Finish it or use the escape hatch first.");
  }
}

}  // namespace

void refresh(AppState& state, std::optional<alarm::AlarmView> alarm) {
  const auto facts = read_facts(state, std::move(alarm));
  const platform::MenuBarItem item{.tooltip = tooltip(facts.alarm),
                                   .menu = build(facts, time::Zone::system(), time::now()),
                                   .on_click = std::bind_front(toggle_panel, std::ref(state)),
                                   .on_choice = std::bind_front(handle, std::ref(state))};
  state.desktop.post([&state, item] {
    log::on_failure(log::Level::Error, "menu bar icon unavailable",
                    [&] { state.desktop.set_menu_bar_item(item); });
  });
}

void show_window(AppState& state) {
  state.desktop.with_window(platform::windows::main, &platform::Window::bring_forward);
}

void start_from_outside(AppState& state, const std::optional<alarm::AlarmView>& current,
                        const std::string& occurrence_id) {
  if (!current) throw Refusal("Nothing is due right now.");
  if (occurrence_id != current->occurrence_id && current->queued == 0) {
    throw Refusal("That appointment is not the one due.");
  }
  hide_panel(state);
  show_window(state);
  state.events.emit(tray_start, {current->course_id, occurrence_id});
}

void quit(AppState& state) {
  refuse_quit_while_held(state);
  // Stopping a video stage takes up to its grace and a kill, which no command may wait for.
  state.tasks.start("quit", [&state](const std::stop_token&) {
    state.jobs.interrupt_all_for_quit();
    try {
      refuse_quit_while_held(state);
    } catch (const Refusal& refused) {
      state.jobs.reopen();
      log::info("quit refused: {}", refused.what());
      return;
    }
    shell::request_exit(state, platform::Exit::Quit);
  });
}

}  // namespace reva::tray
