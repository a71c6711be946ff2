/*
 * Sets up the databases that tests work on, as a copy of a ready seeded file or by running
 * migrations on a new one, and offers short queries over them. Either way the connection skips
 * waiting for the disk.
 */
#include "support/database.hpp"

#include "storage/migrations.hpp"
#include "support/sandbox.hpp"

namespace reva::test {
namespace {

Connection open_without_flushing(const fs::path& file) {
  Connection db{file};
  db.run_script("PRAGMA synchronous = OFF");
  return db;
}

}  // namespace

Connection seeded_database(const fs::path& file) {
  files::make_folders(file.parent_path());
  // With no option given, the copy throws if `file` already exists, so data from an earlier
  // seeding is not replaced.
  fs::copy_file(build_folder() / "seeded.db", file);
  return open_without_flushing(file);
}

Connection database_at_version(std::uint32_t version, const fs::path& file) {
  files::make_folders(file.parent_path());
  Connection db = open_without_flushing(file);
  // Only the first `version` migrations run: 3 applies the first three.
  storage::migrations::migrate(db, file, storage::migrations::all().first(version));
  return db;
}

std::int64_t count(Connection& db, std::string_view rows) {
  return db.one<std::int64_t>(fmt::format("SELECT COUNT(*) FROM {}", rows));
}

void store_setting(Connection& db, std::string_view key, std::string_view value) {
  db.run("INSERT OR REPLACE INTO config (key, value) VALUES (?1, ?2)", key, value);
}

std::int64_t concept_id(Connection& db, std::string_view slug) {
  return db.one<std::int64_t>("SELECT id FROM concepts WHERE slug = ?1", slug);
}

}  // namespace reva::test
