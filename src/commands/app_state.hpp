#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "classroom/views/active_sessions.hpp"
#include "classroom/views/appointments.hpp"
#include "classroom/views/programs.hpp"
#include "classroom/views/slots.hpp"
#include "focus/views.hpp"
#include "shell/state.hpp"

namespace reva::commands {

inline constexpr std::string_view default_kiosk_level = "hard";

/// The desk as a whole, which the interface reads again after every event.
struct AppStateView {
  bool onboarded = false;
  /// The daily study time of earlier builds. Only their profiles hold one.
  std::uint32_t schedule_hour = 9;
  std::uint32_t schedule_minute = 0;
  /// Always null: reading the state never calls the agent.
  std::optional<bool> agent_ok;
  bool debug_day = false;
  /// Whether a release token keeps the kiosk from engaging.
  bool enforcement_disarmed = false;
  bool schedule_paused = false;
  /// No service manager can wake the desk, so classes ring only while it runs.
  bool wakeups_unavailable = false;
  /// The desk could not start or keep one of its own helper programs, which start a tutor and end
  /// what it left should the desk be killed.
  bool helpers_unavailable = false;
  std::string kiosk_level;
  /// The desk's tutor: all three empty before the setup, where it is chosen.
  std::string model;
  std::string agent;
  std::string custom_agent_bin;
  /// The engineering course that a profile of an earlier build preferred.
  std::optional<std::string> selected_focus;
  bool deepseek_key_configured = false;
  std::optional<alarm::AlarmView> alarm;
  std::vector<classroom::BlockView> blocks;
  std::vector<classroom::ClassroomProgramView> classroom_programs;
  std::vector<classroom::ClassroomSlotView> classroom_slots;
  /// How many of the study times are owed.
  std::size_t classroom_due_count = 0;
  std::vector<classroom::ActiveClassroomSessionView> active_classroom_sessions;
  /// Empty until setup is finished.
  std::vector<classroom::AppointmentView> appointments;
  std::optional<enforcement::FocusView> focus;
  /// What an import of a profile would be refused with now, so that it is said before a file is
  /// chosen.
  std::optional<std::string> restore_refused;
  /// How many restores this desk has taken: what the page's copies of the learner's typing were
  /// typed over.
  std::uint64_t restores = 0;
};
BOOST_DESCRIBE_STRUCT(AppStateView, (),
                      (onboarded, schedule_hour, schedule_minute, agent_ok, debug_day,
                       enforcement_disarmed, schedule_paused, wakeups_unavailable,
                       helpers_unavailable, kiosk_level, model, agent, custom_agent_bin,
                       selected_focus, deepseek_key_configured, alarm, blocks, classroom_programs,
                       classroom_slots, classroom_due_count, active_classroom_sessions,
                       appointments, focus, restore_refused, restores))

/// Brings the day's appointments up to date on the way. It runs on the window thread, so nothing
/// in it may wait or read the learner's past lessons.
AppStateView get_app_state(AppState& state);

}  // namespace reva::commands
