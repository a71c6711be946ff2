#pragma once

#include <string>

#include "base/time.hpp"
#include "domain/programs/weekly_pattern.hpp"

namespace reva::domain::schedule {

/// The instant of a wall time. One that occurs twice is the earlier; one that the clocks skip is
/// the first minute after the gap, unless that is more than three hours away.
Instant resolve_local(const time::Zone& zone, Date date, classroom::ClockTime start);

/// How an appointment names its zone: by the offset from UTC at `now`, such as "+02:00".
std::string zone_label(const time::Zone& zone, Instant now);

}  // namespace reva::domain::schedule
