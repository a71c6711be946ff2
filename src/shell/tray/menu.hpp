#pragma once

#include <optional>
#include <string>
#include <vector>

#include "classroom/views/appointments.hpp"
#include "classroom/views/slots.hpp"
#include "focus/views.hpp"
#include "platform/desktop.hpp"

namespace reva::tray {

/// All that the menu shows.
struct MenuFacts {
  /// Before the setup nothing rings, whatever the classes hold: they wait for its tutor.
  bool set_up = true;
  std::optional<alarm::AlarmView> alarm;
  bool paused = false;
  /// A focused session holds the desk (`AppState::desk_held`), which keeps the desk from quitting.
  bool desk_held = false;
  std::vector<classroom::ClassroomSlotView> slots;
  std::vector<classroom::AppointmentView> appointments;
  /// The lessons completed on the study day, with or without an appointment.
  std::int64_t lessons_today = 0;
};

std::vector<platform::MenuEntry> build(const MenuFacts& facts, const time::Zone& zone, Instant now);
std::string tooltip(const std::optional<alarm::AlarmView>& alarm);

}  // namespace reva::tray
