#pragma once

#include <string_view>

#include "base/files.hpp"

namespace reva::storage::migrations {

/// Puts a verified copy of the database's last committed state into "backups" beside it, and
/// returns its path. A backup has its final name only once it is whole; none is ever deleted.
fs::path publish_backup(const fs::path& database, std::string_view label);

}  // namespace reva::storage::migrations
