#pragma once

#include <string_view>

#include "catalog/languages/curriculum.hpp"
#include "storage/sqlite.hpp"

namespace reva::language {

/// Refuses, with the first rule it breaks, a document that lessons could not be built from.
void validate_curriculum(std::string_view language, const Curriculum& document);

/// The start-up step: validates both curricula and adds the programmes that are missing.
void initialize(Connection& db, std::string_view start_day);

}  // namespace reva::language
