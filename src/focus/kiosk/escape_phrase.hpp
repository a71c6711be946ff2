#pragma once

#include <string_view>
#include <vector>

#include "storage/sqlite.hpp"
#include "system/steady_clock.hpp"

namespace reva::kiosk {

/// When the recent wrong attempts were made.
using EscapeFailures = std::vector<Moment>;

/// Whether the learner has typed the sentence that they chose at setup. Refuses after three wrong
/// attempts within a minute, and while the stored sentence is too short to be a hurdle.
bool verify_escape(Connection& db, EscapeFailures& failures, std::string_view typed, Moment now);

}  // namespace reva::kiosk
