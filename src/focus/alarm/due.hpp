#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "focus/views.hpp"

/// Which appointments call for the alarm, and their snoozes.
namespace reva::alarm {

inline constexpr std::uint32_t snooze_minutes[] = {5, 10, 15};

/// Brings the day's appointments up to date, and lists those that are owed and whose lesson the
/// learner has not opened, in the order of their study times.
std::vector<AlarmView> candidates(Connection& db, std::string_view today, bool debug_day,
                                  Instant now);
/// The first that is not snoozed, or else the first.
std::optional<AlarmView> pick(std::span<const AlarmView> due);

/// Stores a snooze for one of `due`, and refuses any other appointment.
void snooze(Connection& db, std::span<const AlarmView> due, std::string_view occurrence_id,
            std::uint32_t minutes, Instant now);
/// Forgets the snoozes of all appointments but these.
void prune_snoozes(Connection& db, std::span<const AlarmView> due);

}  // namespace reva::alarm
