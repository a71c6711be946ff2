#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "base/files.hpp"
#include "storage/error.hpp"

struct sqlite3;

/// SQLite makes and opens the files beside a database itself, each when it first needs it: the
/// journal at a write, the log of writes at a read, its index when the log is first read. A pipe in
/// the place of one would hold the open, or the first read or write, for ever. So every file that
/// SQLite opens through the desk's connections is looked at just before, as long as the connection
/// lives, and one that is no file is not opened: SQLite fails the call, and its error names the
/// file in place of SQLite's own words.
namespace reva::db::sqlite_files {

/// The files beside a database that SQLite makes, by the ending of their names.
inline constexpr std::array<std::string_view, 3> journal_suffixes{"-journal", "-wal", "-shm"};

/// The name of the way of opening files that a connection hands SQLite.
const char* opener();
/// Forgets a refusal that SQLite passed over. Before each call into SQLite that may open a file.
void forget_refusal();
/// The refusal of a file that is none, in words that name it, if the call into SQLite that just
/// failed met one.
std::optional<DbError> refusal_met();
/// The error of the call into SQLite that just failed on `connection`: `refusal_met`, else
/// SQLite's own.
DbError failure(sqlite3* connection);

/// Refuses with `files::NotAFile` what stands beside the database in the place of a file that
/// SQLite would open, for work on them before SQLite opens them.
void refuse_journals_other_than_files(const fs::path& database);

}  // namespace reva::db::sqlite_files
