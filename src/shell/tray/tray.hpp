#pragma once

#include <optional>
#include <string>

#include "base/events.hpp"
#include "focus/views.hpp"
#include "shell/state.hpp"

/// The desk's item in the menu bar, and what its menu does.
namespace reva::tray {

/// The appointment that the menu or its panel asked the main window to start.
struct TrayStart {
  std::string course_id;
  std::string occurrence_id;
};
BOOST_DESCRIBE_STRUCT(TrayStart, (), (course_id, occurrence_id))

inline constexpr Event<TrayStart> tray_start{"tray:start"};
/// The screen of the main window that the panel asked for.
inline constexpr Event<std::string> tray_open{"tray:open"};

/// Puts the item there, or brings its menu and tooltip up to date. It never fails. From any thread,
/// with the database unlocked.
void refresh(AppState& state, std::optional<alarm::AlarmView> alarm);

/// Shows, unminimises and focuses the main window. From any thread.
void show_window(AppState& state);

/// Has the main window start an appointment, given the alarm that is current. Window thread only.
void start_from_outside(AppState& state, const std::optional<alarm::AlarmView>& current,
                        const std::string& occurrence_id);

/// Starts to quit, and refuses while the alarm rings or the kiosk is engaged.
void quit(AppState& state);

}  // namespace reva::tray
