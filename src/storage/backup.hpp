#pragma once

#include <cstddef>
#include <string_view>

#include "base/files.hpp"

namespace reva::storage::migrations {

/// Puts a verified copy of the database's last committed state into "backups" beside it, and
/// returns its path. A backup has its final name only once it is whole.
fs::path publish_backup(const fs::path& database, std::string_view label);
/// A new private file in "backups", under a name that the next start sweeps as unfinished: for a
/// copy of the database that work fills and removes, such as trying an import, should the desk
/// die before it is removed.
fs::path scratch_file(const fs::path& database, std::string_view label);
/// Removes the finished backups of that label but the newest `kept`, and says how many went.
/// Those of other labels stay.
std::size_t prune_backups(const fs::path& database, std::string_view label, std::size_t kept);
/// Removes the unfinished copies that a run cut off while it made a backup, and says how many
/// there were. Call it while no backup is being made.
std::size_t sweep_partial_backups(const fs::path& database);

}  // namespace reva::storage::migrations
