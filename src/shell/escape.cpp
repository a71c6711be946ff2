/*
 * Gives the learner two ways out of a focused session: the escape phrase, and a recovery console
 * opened by a shortcut that also works a valve. Each of them ends in free_desk, which pauses the
 * session and then tells the interface. The phrase check is shared by the session's own escape and
 * the console, and so is its record of failures in AppState.
 */
#include "shell/escape.hpp"

#include "base/log.hpp"
#include "base/unicode.hpp"
#include "focus/kiosk/release_token.hpp"
#include "focus/recovery/status.hpp"
#include "shell/notices.hpp"

namespace reva {
namespace {

bool is_escape_phrase(AppState& state, std::string_view typed) {
  // The database lock is a temporary that ends with this statement, so it is released before
  // free_desk announces anything.
  return kiosk::verify_escape(state.db.lock(), state.escape_failures, typed, state.clock.now());
}

/// Gives the id of the session that held the desk, which is now paused.
std::optional<std::string> free_desk(AppState& state) {
  // The focus is given up before the announcements, since these make the interface read the desk
  // again.
  auto paused = state.focus.escape(time::now());
  state.clear_chat_threads();
  shell::announce_refresh(state);
  shell::announce(state, Json{{"escaped", true}});
  return paused;
}

}  // namespace

bool shell::escape_session(AppState& state, const std::string& phrase) {
  if (!is_escape_phrase(state, phrase)) return false;
  free_desk(state);
  return true;
}

}  // namespace reva

namespace reva::recovery {
namespace {

// The text in `by` completes "released by the ...", both in the feed and in the log.
std::optional<std::string> release(AppState& state, std::string_view by) {
  auto paused = free_desk(state);
  state.feed.say(fmt::format("recovery: the desk was released by the {}", by));
  log::warn("recovery: desk released by the {}", by);
  return paused;
}

/// The valve comes first, so that it works when the console cannot open.
void summon(AppState& state) {
  const bool valve_opens = state.recovery.valve.press(state.clock.now());
  // If nothing holds the desk, an opening valve releases nothing and reports nothing. The console
  // opens in either case.
  if (valve_opens && state.desk_held()) {
    release(state, "recovery valve: the combination was pressed five times");
  }
  log::on_failure(log::Level::Error, "recovery console could not open",
                  [&] { open_console(state); });
}

Lines status_lines(const AppState& state) {
  const auto owner = state.focus.holder();
  Lines lines{fmt::format("desk: {}", state.kiosk_engaged ? "LOCKED" : "not locked"),
              owner ? fmt::format("focused session: {} ({})", owner->session_id, owner->course_id)
                    : "focused session: none"};
  if (const auto token = kiosk::release_token()) {
    lines.push_back("release token present at " + unicode::lossy(token->native()));
  }
  return lines;
}

}  // namespace

void install(AppState& state) {
  const Combination keys = combination();
  const auto complaint =
      fmt::format("recovery shortcut {} could not be registered on {}", keys.label, keys.platform);
  log::on_failure(log::Level::Error, complaint, [&] {
    // The handler keeps a reference to the state, which therefore has to outlive the shortcut.
    state.desktop.add_shortcut(shortcut, [&state] { summon(state); });
    // Reached only if add_shortcut did not throw, so the flag stays unset after a refusal.
    state.recovery.registered = true;
    log::info("recovery console on {} ({})", keys.label, keys.platform);
  });
}

void open_console(AppState& state) {
  // close_console only hides the window, so a later call can find it here and show it again.
  platform::Window* console = state.desktop.window(platform::windows::recovery);
  if (console == nullptr) {
    console = &state.desktop.open({.label = std::string{platform::windows::recovery},
                                   .path = "/recovery",
                                   .title = "Vellacord recovery",
                                   .size{720, 460},
                                   .min_size{{520, 320}},
                                   // Over the middle of the lesson, where the learner looks.
                                   .centred = true});
  }
  console->keep_above(true);
  console->bring_forward();
}

void close_console(AppState& state) {
  if (auto* console = state.desktop.window(platform::windows::recovery)) console->hide();
}

Reply command(AppState& state, std::string_view line) {
  // The references matter: bind_front would otherwise copy the whole state. They are used only
  // during this call.
  const Questions ask{.status_lines = std::bind_front(status_lines, std::cref(state)),
                      .verify_phrase = std::bind_front(is_escape_phrase, std::ref(state))};
  Reply reply = step(state.recovery.stage, line, ask, state.clock.now());
  if (!reply.released) return reply;
  // No session id comes back if none held the desk; the reply then leaves out the line about
  // resuming.
  if (const auto paused = release(state, "recovery console")) {
    reply.lines.push_back(fmt::format(
        "Session {} is paused with its work intact; resume it from the desk when you are ready.",
        *paused));
  }
  reply.lines.push_back("This console closes in a moment.");
  return reply;
}

}  // namespace reva::recovery
