#pragma once

#include <optional>
#include <string_view>

#include "language/stored_lesson.hpp"

namespace reva::language {

/// Puts back what an agent may not change: the objective, the pass and the checks.
void restore_curated_parts(const StoredLesson& curated, StoredLesson& generated);

/// Why an agent's rewrite of `curated` cannot be published; nothing when it can.
std::optional<std::string_view> validate_generated_lesson(const StoredLesson& curated,
                                                          const StoredLesson& generated);

}  // namespace reva::language
