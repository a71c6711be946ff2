#pragma once

#include <string_view>

#include "language/grading.hpp"
#include "subjects/check.hpp"
#include "subjects/language/planning.hpp"

namespace reva::subjects::language {

/// What is submitted with a check. The answers are not part of it: they are saved one by one.
using LanguageCheckInput = reva::language::Production;

CheckDefinition check_definition(const Selection& chosen, const StoredLesson& lesson);

/// Grades the lesson into the programme and completes its session. Submitting again gives the
/// first result.
json::Sorted<reva::language::LanguageCheckResult> submit(Connection& db,
                                                         const DisplayedCheck& check,
                                                         const LanguageCheckInput& input,
                                                         std::string_view today, Instant now);

}  // namespace reva::subjects::language
