#pragma once

#include <cstdint>
#include <string_view>

#include "storage/sqlite.hpp"

namespace reva::db {

/// The days in a row with a completed lesson of any kind. A run that ended yesterday still counts,
/// since today's lesson may yet come. Zero when `today` is no "%Y-%m-%d" date.
std::int64_t streak(Connection& db, std::string_view today);

}  // namespace reva::db
