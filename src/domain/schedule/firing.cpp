/*
 * Turns a wall time on a given day into an instant, and names a zone by its offset, for the
 * appointment rows that store both.
 */
#include "domain/schedule/firing.hpp"

#include "base/error.hpp"

namespace reva::domain::schedule {
namespace {

constexpr std::chrono::minutes longest_gap{180};

}  // namespace

Instant resolve_local(const time::Zone& zone, Date date, classroom::ClockTime start) {
  const LocalTime wanted = start.on(date);
  const Instant instant = zone.to_instant(wanted);
  // Converting back shows how far the result lies from the wanted time: a skipped 02:30 that
  // resolves to 03:00 is 30 minutes off and passes.
  if (std::chrono::abs(zone.to_local(instant) - wanted) > longest_gap) {
    throw Refusal("could not resolve a local study time in this timezone");
  }
  return instant;
}

std::string zone_label(const time::Zone& zone, Instant now) {
  const std::chrono::hh_mm_ss offset{zone.offset(now)};
  auto label = fmt::format("{}{:02}:{:02}", offset.is_negative() ? '-' : '+',
                           offset.hours().count(), offset.minutes().count());
  if (offset.seconds().count() != 0) label += fmt::format(":{:02}", offset.seconds().count());
  return label;
}

}  // namespace reva::domain::schedule
