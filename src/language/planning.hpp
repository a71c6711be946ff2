#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "language/stored_lesson.hpp"
#include "storage/sqlite.hpp"

namespace reva::language {

struct UnitPass {
  const UnitSpec& unit;
  std::int64_t phase;
};

/// Units with foundations are finished first, then all others advance together. A level with every
/// pass done goes back to its weakest unit; the last level does so only to `revisit`.
UnitPass select_unit(Connection& db, std::string_view language, const LevelSpec& level,
                     bool revisit);

/// The curated lesson, made without any agent. The same unit and phase always give the same one.
StoredLesson build_lesson(std::string_view language, std::string_view level, const UnitSpec& unit,
                          std::int64_t phase);

struct PlannedLesson {
  std::string level;
  std::string unit_slug;
  std::string unit_title;
  StoredLesson lesson;
  std::int64_t phase = 0;
};

/// The programme's next lesson. Writes nothing.
PlannedLesson plan_lesson(Connection& db, std::string_view language, bool revisit);

}  // namespace reva::language
