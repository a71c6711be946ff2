#pragma once

#include <string_view>

#include "storage/sqlite.hpp"

namespace reva::domain::portability {

/// Whether `id` has the form this desk gives the ids of classes, courses and study sessions:
/// lower-case ASCII letters, digits and "-", starting with a letter or a digit, at most 80
/// characters. Such an id can name a folder or a file and never leaves it.
bool is_own_id(std::string_view id);

/// Refuses restored rows whose ids this desk would never have made, naming the first such row by
/// its table and place: the desk builds folder and file names from them.
void refuse_foreign_ids(Connection& db);

}  // namespace reva::domain::portability
