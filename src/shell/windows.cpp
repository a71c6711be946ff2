#include "shell/windows.hpp"

#include <algorithm>

#include "base/embedded.hpp"
#include "base/env.hpp"
#include "base/error.hpp"
#include "base/log.hpp"
#include "base/product.hpp"
#include "base/text.hpp"
#include "platform/host.hpp"
#include "platform/memory.hpp"
#include "shell/tray/panel.hpp"
#include "shell/tray/tray.hpp"
#include "storage/config.hpp"
#include "storage/setting_values.hpp"

namespace reva::shell {
namespace {

using platform::Window;
namespace windows = platform::windows;

/// A desk that waits in the menu bar for days lets the main window's page go meanwhile, and with
/// it all that the web view has gathered; opening the window then takes about as long as at start.
constexpr std::chrono::minutes page_kept_hidden{10};

std::chrono::milliseconds main_page_kept_hidden() {
  const auto asked = env::get("VELLACORD_PAGE_KEPT_HIDDEN_MS").and_then(text::parse<unsigned>);
  return asked ? std::chrono::milliseconds{*asked} : page_kept_hidden;
}

bool kiosk_holds_desk(const AppState& state) { return !state.debug_day && state.kiosk_engaged; }

const db::Setting told{"told_desk_stays_in_menu_bar", db::Archived::Carried, db::values::flag};

/// Closing the window leaves the desk running, which a learner would not guess: the first close
/// says so, once and for good.
void tell_where_the_desk_went(AppState& state) {
  log::on_failure(log::Level::Warn, "could not say where the desk went", [&] {
    auto db = state.db.lock();
    if (db::config_flag(db, told)) return;
    state.desktop.notify(
        fmt::format("{} is still running", product::name),
        fmt::format("It waits in the {} for your study times. Its icon there opens the desk again, "
                    "and Quit {} in its menu ends it.",
                    platform::is_macos ? "menu bar" : "system tray", product::name));
    db::set_config(db, told, "1");
  });
}

void on_close_request(AppState& state, Window& window) {
  if (window.label() == windows::splash) return window.close();
  if (window.label() == windows::panel) return window.hide();
  if (kiosk_holds_desk(state)) return;
  window.hide();
  if (window.label() == windows::main) tell_where_the_desk_went(state);
}

void on_focus_lost(AppState& state, Window& window) {
  if (window.label() == windows::panel) return tray::hide_panel(state);
  // Between the desk's own windows the focus may move, or the recovery console could never have it.
  if (kiosk_holds_desk(state) && !state.desktop.is_frontmost()) window.focus();
}

void on_reopen(AppState& state) {
  if (std::ranges::none_of(state.desktop.windows(), &Window::is_visible)) tray::show_window(state);
}

void on_quit_request(AppState& state) {
  if (!kiosk_holds_desk(state)) state.desktop.with_window(windows::main, &Window::hide);
}

}  // namespace

void open_first_windows(platform::Desktop& desktop, std::function<fs::path()> chooser_folder) {
  const std::string title{product::name};
  desktop.open({.label = std::string{windows::main},
                .path = "/index.html",
                .title = title,
                .size{1100, 760},
                .min_size{{640, 540}},
                .chooser_folder = std::move(chooser_folder),
                .page_kept_hidden = main_page_kept_hidden()});
  desktop
      .open({.label = std::string{windows::splash},
             .path = "/splashscreen.html",
             .title = title,
             .style = platform::WindowStyle::Splash,
             .size{520, 340}})
      .show();
}

void handle_window_events(AppState& state) {
  state.desktop.set_handlers(
      {.on_close_request = std::bind_front(on_close_request, std::ref(state)),
       .on_focus_lost = std::bind_front(on_focus_lost, std::ref(state)),
       .on_reopen = std::bind_front(on_reopen, std::ref(state)),
       .on_quit_request = std::bind_front(on_quit_request, std::ref(state))});
}

void hand_over_from_splash(AppState& state) {
  log::info("frontend ready");
  Window* main = state.desktop.window(windows::main);
  if (main == nullptr) throw Refusal("main window is unavailable");
  main->bring_forward();
  if (Window* splash = state.desktop.window(windows::splash)) splash->close();
  state.frontend_ready = true;
  log::info("splash handoff complete");
  // What start-up read and let go of is free now, and the desk is idle from here on. The files
  // built into the program have been read too; what asks for one later reads it from the program.
  platform::release_free_memory();
  platform::release_program_pages(embedded::extent(embedded::content_files()));
  state.desktop.release_page_files();
}

void request_exit(AppState& state, platform::Exit how) {
  state.desktop.post([&state, how] {
    if (kiosk_holds_desk(state)) {
      // After an update the registry stays closed: the next start is the new version's.
      if (how != platform::Exit::Restart) state.jobs.reopen();
      return;
    }
    // No tutor work starts from here on, and what is under way is stopped, not waited for: it ends
    // while the video stage and the install below are stopped.
    if (!state.quitting) state.quitting.emplace(state.tutor_work.hold("The desk is quitting."));
    state.tutor_work.stop_all();
    state.jobs.interrupt_all_for_quit();
    state.installs.stop_for_quit();
    state.desktop.exit(how);
  });
}

}  // namespace reva::shell
