#include "shell/tray/tray.hpp"

#include "base/error.hpp"
#include "base/log.hpp"
#include "domain/schedule/daily_pass.hpp"
#include "shell/tray/menu.hpp"
#include "shell/tray/panel.hpp"
#include "shell/wakeups.hpp"
#include "shell/windows.hpp"

namespace reva::tray {
namespace {

struct Start {
  std::string course_id;
  std::string occurrence_id;
};
BOOST_DESCRIBE_STRUCT(Start, (), (course_id, occurrence_id))

/// What cannot be read is left out: the menu must always offer its way to open and to quit.
MenuFacts read_facts(AppState& state, std::optional<alarm::AlarmView> alarm) {
  MenuFacts facts{.alarm = std::move(alarm), .kiosk_engaged = state.kiosk_engaged};
  const auto db = state.db.lock();
  log::on_failure(log::Level::Warn, "menu bar refresh failed", [&] {
    facts.paused = domain::schedule::is_paused(db);
    facts.slots = classroom::slot_views(db, state.today(), state.debug_day, time::local_now());
    facts.appointments = classroom::refresh_appointments(db, state.today(), time::now());
  });
  return facts;
}

void handle(AppState& state, const std::string& id) {
  const auto attempt = [&](std::string_view complaint, void (*action)(AppState&)) {
    log::on_failure(log::Level::Warn, complaint, [&] { action(state); });
  };
  if (id == "open") show_window(state);
  if (id == "quit") attempt("quit refused", quit);
  if (id == "pause" || id == "resume") {
    attempt(id + " from the menu bar failed",
            id == "pause" ? shell::pause_schedule : shell::resume_schedule);
    refresh(state, std::nullopt);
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
  state.events.emit("tray:start", Start{current->course_id, occurrence_id});
}

void quit(AppState& state) {
  if (state.alarm_ringing) throw Refusal("The study alarm is ringing. Start the lesson first.");
  if (state.kiosk_engaged) {
    throw Refusal("A focused session holds the desk. Finish or break the glass first.");
  }
  shell::request_exit(state, platform::Exit::Quit);
}

}  // namespace reva::tray
