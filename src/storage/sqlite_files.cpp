/*
 * Puts an opener of its own in front of SQLite's default one and looks at each named file before
 * the default gets it. A main database file is wrapped, because its index is opened through a file
 * method and not through `open`; other files are handed straight on. SQLite carries back only
 * status codes, so the words of a refusal wait in a note that `failure` turns into the error.
 * Callers forget the old note before a call into SQLite.
 */
#include "storage/sqlite_files.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include <sqlite3.h>

namespace reva::db::sqlite_files {
namespace {

// SQLite calls back on the thread that called it, so a note for each thread cannot be taken for
// another thread's failure.
thread_local std::optional<std::string> refusal;

/// Looks at a file SQLite is about to open, and notes the refusal of one that is none.
bool is_file_itself(const char* name) {
  if (name == nullptr) return true;
  try {
    files::refuse_unless_file_itself(name);
    return true;
  } catch (const files::NotAFile& other) {
    refusal = other.what();
    return false;
  }
}

sqlite3_vfs& system_opener() {
  static sqlite3_vfs* const found = sqlite3_vfs_find(nullptr);
  return *found;
}

/// A database file as SQLite's own opener opened it, behind methods that look at the index of the
/// log of writes before that opener opens it.
struct Database {
  // Must stay first, since SQLite holds its address and `database` casts that back. The default
  // opener's own file lies directly behind this struct, in room that `make_opener` asks for.
  sqlite3_file base;
  const char* name;
  sqlite3_file* opened() { return reinterpret_cast<sqlite3_file*>(this + 1); }
  const sqlite3_io_methods& methods() { return *opened()->pMethods; }
};

Database& database(sqlite3_file* file) { return *reinterpret_cast<Database*>(file); }

// For `a.db` this looks at `a.db-shm` on each call, before the default method can open it.
int map_index(sqlite3_file* file, int region, int bytes, int extend, void volatile** at) {
  auto& db = database(file);
  if (db.name != nullptr && !is_file_itself(fmt::format("{}-shm", db.name).c_str())) {
    return SQLITE_IOERR_SHMOPEN;
  }
  return db.methods().xShmMap(db.opened(), region, bytes, extend, at);
}

int close(sqlite3_file* file) {
  auto& db = database(file);
  return db.methods().xClose(db.opened());
}

/// Every other method hands its call on to the file as SQLite's own opener opened it.
template <auto member, class... Arguments>
int pass(sqlite3_file* file, Arguments... arguments) {
  auto& db = database(file);
  return (db.methods().*member)(db.opened(), arguments...);
}

// SQLite's table takes plain function pointers, so the argument list is deduced from the member's
// own type.
template <auto member, class Signature>
struct Passed;

template <auto member, class... Arguments>
struct Passed<member, int (*)(sqlite3_file*, Arguments...)> {
  static int call(sqlite3_file* file, Arguments... arguments) {
    return pass<member>(file, arguments...);
  }
};

template <auto member>
constexpr auto passed =
    Passed<member, std::remove_cvref_t<decltype(sqlite3_io_methods{}.*member)>>::call;

template <auto member>
void passed_void(sqlite3_file* file) {
  auto& db = database(file);
  (db.methods().*member)(db.opened());
}

/// SQLite's opener gives a file that it cannot map an earlier version of these methods.
const sqlite3_io_methods& database_methods(int version) {
  static const auto by_version = [] {
    const sqlite3_io_methods all{
        .iVersion = 3,
        .xClose = close,
        .xRead = passed<&sqlite3_io_methods::xRead>,
        .xWrite = passed<&sqlite3_io_methods::xWrite>,
        .xTruncate = passed<&sqlite3_io_methods::xTruncate>,
        .xSync = passed<&sqlite3_io_methods::xSync>,
        .xFileSize = passed<&sqlite3_io_methods::xFileSize>,
        .xLock = passed<&sqlite3_io_methods::xLock>,
        .xUnlock = passed<&sqlite3_io_methods::xUnlock>,
        .xCheckReservedLock = passed<&sqlite3_io_methods::xCheckReservedLock>,
        .xFileControl = passed<&sqlite3_io_methods::xFileControl>,
        .xSectorSize = passed<&sqlite3_io_methods::xSectorSize>,
        .xDeviceCharacteristics = passed<&sqlite3_io_methods::xDeviceCharacteristics>,
        .xShmMap = map_index,
        .xShmLock = passed<&sqlite3_io_methods::xShmLock>,
        .xShmBarrier = passed_void<&sqlite3_io_methods::xShmBarrier>,
        .xShmUnmap = passed<&sqlite3_io_methods::xShmUnmap>,
        .xFetch = passed<&sqlite3_io_methods::xFetch>,
        .xUnfetch = passed<&sqlite3_io_methods::xUnfetch>,
    };
    std::array<sqlite3_io_methods, 4> versions{all, all, all, all};
    // SQLite reads the version before it uses the later methods, so pointers that a lower version
    // lacks may stay filled in.
    for (int version = 0; version < 4; ++version) versions[version].iVersion = version;
    return versions;
  }();
  return by_version[std::clamp(version, 1, 3)];
}

int open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* out_flags) {
  // After a failed open SQLite closes the file only if its methods are set, so a refused one must
  // leave them null.
  file->pMethods = nullptr;
  if (!is_file_itself(name)) return SQLITE_CANTOPEN;
  auto& system = system_opener();
  if ((flags & SQLITE_OPEN_MAIN_DB) == 0) {
    return system.xOpen(&system, name, file, flags, out_flags);
  }
  auto& db = database(file);
  db.name = name;
  db.opened()->pMethods = nullptr;
  const int status = system.xOpen(&system, name, db.opened(), flags, out_flags);
  // A failed open may still leave methods set, and then SQLite must be able to close the file
  // through the wrapper.
  if (db.opened()->pMethods == nullptr) return status;
  db.base.pMethods = &database_methods(db.methods().iVersion);
  return status;
}

sqlite3_vfs make_opener() {
  sqlite3_vfs opener = system_opener();
  // With eight-byte pointers `Database` takes 16 bytes, so a default file of 120 makes SQLite set
  // aside 136.
  opener.szOsFile = static_cast<int>(sizeof(Database)) + opener.szOsFile;
  opener.zName = "reva-files-itself";
  opener.pNext = nullptr;
  opener.xOpen = open;
  return opener;
}

}  // namespace

const char* opener() {
  static sqlite3_vfs made = make_opener();
  // Zero leaves the default opener the default. SQLite keeps the address of `made`, which is why
  // it is static.
  static const bool registered = sqlite3_vfs_register(&made, 0) == SQLITE_OK;
  return registered ? made.zName : nullptr;
}

void forget_refusal() { refusal.reset(); }

std::optional<DbError> refusal_met() {
  if (!refusal) return std::nullopt;
  const auto words = std::move(*refusal);
  // A moved-from optional still counts as filled; emptying it lets a refusal be reported only
  // once.
  refusal.reset();
  return DbError::io(words);
}

DbError failure(sqlite3* connection) {
  return refusal_met().value_or(DbError::sqlite(sqlite3_errmsg(connection)));
}

void refuse_journals_other_than_files(const fs::path& database) {
  for (const auto suffix : journal_suffixes) {
    files::refuse_unless_file_itself(fmt::format("{}{}", database.string(), suffix));
  }
}

}  // namespace reva::db::sqlite_files
