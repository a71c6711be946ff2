#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "storage/sqlite.hpp"

namespace reva::language {

struct ConfigureProgramInput {
  std::string language;
  std::string start_level;
  std::string target_level;
  std::int64_t weekly_minutes = 0;
  std::int64_t session_minutes = 0;
  bool enabled = false;
};

/// Applies the settings, inside the caller's transaction, without undoing any progress.
/// `today` becomes the start date until study has begun.
void configure_program(Connection& db, const ConfigureProgramInput& input, std::string_view today);

}  // namespace reva::language
