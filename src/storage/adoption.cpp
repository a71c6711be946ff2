#include "storage/adoption.hpp"

#include <algorithm>

#include <sqlite3.h>

#include "base/files.hpp"
#include "base/scope_exit.hpp"
#include "storage/copy.hpp"
#include "storage/sqlite_files.hpp"

namespace reva::storage::adoption {
namespace {

constexpr std::string_view earlier_file = "tambrel.db";
constexpr std::string_view earlier_folder = "com.halvenmoor.tambrel";

bool has_content(const fs::path& file) {
  std::error_code failure;
  const auto size = fs::file_size(file, failure);
  return !failure && size > 0;
}

/// Certainly absent: a file that merely cannot be examined must not be replaced.
bool is_absent(const fs::path& file) {
  std::error_code ignored;
  return fs::symlink_status(file, ignored).type() == fs::file_type::not_found;
}

/// Whether the earlier product was cut off in the middle of a write. Its journal must then be
/// played back before the database can be read, and a reader of the earlier file may not do that.
bool has_unfinished_write(const fs::path& file) {
  Connection earlier{file, Connection::Mode::ReadOnly};
  try {
    earlier.one<std::int64_t>("PRAGMA schema_version");
    return false;
  } catch (const db::DbError&) {
    return sqlite3_extended_errcode(earlier.handle()) == SQLITE_READONLY_ROLLBACK;
  }
}

/// Copies the earlier database with its journal, which the copy then plays back. The journal comes
/// first: should the earlier product play it back meanwhile, both copies still hold what was
/// committed.
void copy_with_journal(const fs::path& earlier, const fs::path& copy) {
  db::on_disk([&] {
    files::copy(earlier.native() + "-journal", copy.native() + "-journal");
    files::copy(earlier, copy);
  });
  Connection{copy}.one<std::int64_t>("PRAGMA schema_version");
}

}  // namespace

std::vector<fs::path> previous_locations(const fs::path& data_folder) {
  std::vector locations{data_folder / earlier_file};
  if (data_folder.has_relative_path()) {
    locations.push_back(data_folder.parent_path() / earlier_folder / earlier_file);
  }
  return locations;
}

std::optional<fs::path> adopt(const fs::path& data_folder, const fs::path& database) {
  if (!is_absent(database)) return std::nullopt;
  const auto locations = previous_locations(data_folder);
  const auto earlier = std::ranges::find_if(locations, has_content);
  if (earlier == locations.end()) return std::nullopt;
  // Copied, they would pass for files; SQLite opens none of them through a link.
  db::sqlite_files::refuse_journals_other_than_files(*earlier);

  db::on_disk([&] { files::make_folders(database.parent_path()); });
  const fs::path partial = database.native() + ".partial";
  const fs::path played_back = database.native() + ".earlier";
  discard_database(partial);
  discard_database(played_back);
  // The journal of a database that was deleted would be played back into the copy.
  discard_database(database);

  PartialCopy copy{partial};
  if (has_unfinished_write(*earlier)) {
    const ScopeExit discard{[&] { discard_database(played_back); }};
    copy_with_journal(*earlier, played_back);
    copy.fill_from(played_back);
  } else {
    copy.fill_from(*earlier);
  }
  copy.publish_as(database);
  return *earlier;
}

}  // namespace reva::storage::adoption
