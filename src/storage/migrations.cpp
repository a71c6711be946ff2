/*
 * Brings a database from the migrations that its ledger records to the end of a known list.
 * `migrate` compares the two first and returns if nothing is missing. Otherwise it switches
 * foreign keys off, lets `upgrade` do the backup, the migrations, their ledger rows and the checks
 * inside one transaction, and switches them on again. The ledger and `user_version` are written
 * together, and a database where they differ is refused.
 */
#include "storage/migrations.hpp"

#include "base/log.hpp"
#include "base/text.hpp"
#include "base/time.hpp"
#include "base/unicode.hpp"
#include "storage/backup.hpp"

namespace reva::storage::migrations {
namespace {

struct LedgerRow {
  std::uint32_t version = 0;
  std::string name;
  std::string checksum;

  // The checksum is computed from this build's texts and compared with the stored one, so a
  // shipped text that was edited no longer matches its row.
  bool records(const Migration& migration) const {
    return version == migration.version && name == migration.name &&
           checksum == migration.checksum();
  }
};
BOOST_DESCRIBE_STRUCT(LedgerRow, (), (version, name, checksum))

bool has_ledger(Connection& db) {
  return db.exists(
      "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'schema_migrations'");
}

bool has_tables(Connection& db) {
  // SQLite's own tables do not count: a file that holds nothing else is treated as new.
  return db.exists("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
}

void create_ledger(Connection& db) {
  db.run_script(R"sql(
    CREATE TABLE IF NOT EXISTS schema_migrations (
      version INTEGER PRIMARY KEY,
      name TEXT NOT NULL,
      checksum TEXT NOT NULL,
      applied_at TEXT NOT NULL,
      backup_path TEXT
    ))sql");
}

/// When the database's integrity and links are checked. An upgrade checks after each migration,
/// so that a failing check names the one that broke the learner's data; a new database holds
/// nothing but what the migrations write, and is checked once, at the end.
enum class Checks { EachMigration, AtTheEnd };

void apply_and_record(Connection& db, const Migration& migration,
                      const std::optional<std::string>& backup, Checks checks) {
  try {
    migration.apply(db);
  } catch (const std::exception& failure) {
    // The wrapped message adds which migration failed, as an SQL error alone would not tell.
    throw Refusal("migration v{} ({}) failed: {}", migration.version, migration.name,
                  failure.what());
  }
  if (checks == Checks::EachMigration) integrity_check(db, ForeignKeys::Checked);
  db.run(
      "INSERT INTO schema_migrations (version, name, checksum, applied_at, backup_path) "
      "VALUES (?1, ?2, ?3, ?4, ?5)",
      migration.version, migration.name, migration.checksum(), time::rfc3339(time::now()), backup);
  db.run_script(fmt::format("PRAGMA user_version = {}", migration.version));
}

void upgrade(Connection& db, const fs::path& file, std::span<const Migration> known) {
  std::optional<std::string> backup;
  try {
    Transaction write{db};
    // Another writer may have upgraded the file while this one waited for the lock.
    const auto missing = known.subspan(applied_count(db, known));
    // Nothing has been written yet, so leaving without a commit loses nothing.
    if (missing.empty()) return;

    // Asked before `create_ledger`, whose table would make a new file look like one to upgrade.
    const bool upgrading = has_tables(db);
    if (upgrading) {
      const auto label = fmt::format("before-v{}", known.back().version);
      // Made before the first change. The path goes into the ledger row of each migration applied
      // here.
      backup = unicode::lossy(publish_backup(file, label).string());
    }
    const auto checks = upgrading ? Checks::EachMigration : Checks::AtTheEnd;
    create_ledger(db);
    for (const auto& migration : missing) apply_and_record(db, migration, backup, checks);
    if (checks == Checks::AtTheEnd) integrity_check(db, ForeignKeys::Checked);
    write.commit();
  } catch (const std::exception& failure) {
    // Unwinding has destroyed `write` by now, so the uncommitted changes are already rolled back.
    if (backup) throw Refusal("{}. Pre-upgrade backup: {}", failure.what(), *backup);
    throw Refusal(failure.what());
  }
}

}  // namespace

std::size_t applied_count(Connection& db, std::span<const Migration> known) {
  const auto version = db.one<std::uint32_t>("PRAGMA user_version");
  if (!has_ledger(db)) {
    // Without a ledger only version 0 is accepted, which is a new file or one from before the
    // numbering. Both start at the first migration.
    if (version != 0) throw Refusal("database schema version {} has no migration ledger", version);
    return 0;
  }

  const auto ledger =
      db.all<LedgerRow>("SELECT version, name, checksum FROM schema_migrations ORDER BY version");
  auto expected = known.begin();
  // The rows must match the start of `known` one by one. Rows 1, 2 and 3 return 3, so `upgrade`
  // goes on with the fourth entry; rows 1 and 3 fail at the second comparison.
  for (const auto& row : ledger) {
    if (expected == known.end()) {
      throw Refusal("database schema v{} requires a newer Vellacord Reva build", row.version);
    }
    if (!row.records(*expected++)) {
      throw Refusal(
          "migration history mismatch at v{}; this build cannot safely upgrade the database",
          row.version);
    }
  }

  if (const auto recorded = ledger.empty() ? 0 : ledger.back().version; version != recorded) {
    throw Refusal("schema version {} disagrees with migration ledger v{}", version, recorded);
  }
  return ledger.size();
}

void migrate(Connection& db, const fs::path& file, std::span<const Migration> known) {
  if (applied_count(db, known) == known.size()) return;

  // A rebuild drops a table that others refer to. Enforcement can only be switched outside a
  // transaction; while it is off, the checks of the upgrade stand in for it.
  db.run_script("PRAGMA foreign_keys = OFF");
  try {
    upgrade(db, file, known);
  } catch (...) {
    log::on_failure(log::Level::Warn, "after a failed upgrade", [&] { enable_foreign_keys(db); });
    throw;
  }
  enable_foreign_keys(db);
}

void integrity_check(Connection& db, ForeignKeys foreign_keys) {
  const auto report = db.all<std::string>("PRAGMA integrity_check");
  if (report.size() != 1 || report.front() != "ok") {
    throw Refusal("SQLite integrity check failed: {}", text::join(report, "; "));
  }
  if (foreign_keys == ForeignKeys::Unchecked) return;

  using Violation = std::pair<std::string, std::optional<std::int64_t>>;
  // Only the first violation is reported. Its row is null for a table without rowids.
  if (const auto violation = db.first<Violation>("PRAGMA foreign_key_check")) {
    const auto& [table, row] = *violation;
    throw Refusal("foreign-key violation in {}, row {}", table,
                  row ? fmt::format("Some({})", *row) : "None");
  }
}

void enable_foreign_keys(Connection& db) {
  db.run_script("PRAGMA foreign_keys = ON");
  // Inside a transaction SQLite ignores the switch without an error, so the setting is read back.
  if (!db.one<bool>("PRAGMA foreign_keys")) throw Refusal("could not enable SQLite foreign keys");
}

}  // namespace reva::storage::migrations
