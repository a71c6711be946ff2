#pragma once

#include "storage/sqlite.hpp"

namespace reva::db {

/// The study database's name in the data folder.
inline constexpr std::string_view file_name = "vellacord.db";

/// Opens the study database at the newest schema, creating or upgrading it as needed. For start-up
/// only: a further connection to the same file is a plain `Connection`.
Connection open(const fs::path& file);

}  // namespace reva::db
