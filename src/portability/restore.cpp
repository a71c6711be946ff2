// Writing an archive back into the database: the learner's tables emptied and filled again in
// one transaction, which commits only when the result hangs together.

#include <algorithm>
#include <exception>
#include <optional>
#include <ranges>

#include "base/crypto.hpp"
#include "base/error.hpp"
#include "base/text.hpp"
#include "custom/publish.hpp"
#include "portability/beside.hpp"
#include "portability/identifiers.hpp"
#include "portability/own_ids.hpp"
#include "portability/profile.hpp"
#include "portability/programs.hpp"
#include "portability/read_back.hpp"
#include "portability/record_columns.hpp"
#include "portability/restores.hpp"
#include "storage/migrations.hpp"

namespace reva::domain::portability {
namespace {

/// The insert of an archive table's rows: the archive's columns that this table has, by their
/// places in the archive's `columns`, and the statement that fills them. No statement where none
/// is kept.
struct Insert {
  std::vector<std::size_t> positions;
  std::optional<db::Statement> statement;
};

/// A column of the table's key that the archive lacks, as under another name, would leave each
/// row keyed by nothing: refused by its name before any row goes in.
void refuse_keyless(Connection& db, const std::string& table,
                    const std::vector<std::string>& columns) {
  for (const auto& key : db.all<std::string>(
           "SELECT name FROM pragma_table_info(?1) WHERE pk > 0 ORDER BY pk", table)) {
    if (std::ranges::find(columns, key) != columns.end()) continue;
    throw Refusal(
        "this archive's {} has no column {}, by which this desk knows its rows; nothing was "
        "changed",
        table, key);
  }
}

/// SQLite lets a key that is not a row's number be null, which the desk's strict readers then fail
/// on: a row whose key holds nothing is refused by its table and column.
void refuse_keyless_rows(Connection& db, const std::vector<std::string>& tables) {
  for (const auto& table : tables) {
    for (const auto& key : db.all<std::string>(
             "SELECT name FROM pragma_table_info(?1) WHERE pk > 0 ORDER BY pk", table)) {
      if (!db.first<std::int64_t>(fmt::format("SELECT 1 FROM {} WHERE {} IS NULL LIMIT 1",
                                              identifier(table), identifier(key)))) {
        continue;
      }
      throw Refusal("this archive holds a row this desk cannot keep in {}: {}; nothing was changed",
                    table, text::quoted(fmt::format("it has no value for {}", key)));
    }
  }
}

Insert insert_into(Connection& db, const std::string& name,
                   const std::vector<std::string>& columns) {
  const auto present = columns_of(db, name);
  std::vector<std::string> kept;
  Insert insert;
  for (std::size_t at = 0; at < columns.size(); ++at) {
    // The archive's own spelling of a column is only ever compared, never written.
    const auto found = std::ranges::find(present, columns[at]);
    if (found == present.end()) continue;
    kept.push_back(*found);
    insert.positions.push_back(at);
  }
  if (kept.empty()) return insert;
  refuse_keyless(db, name, columns);
  std::vector<std::string> placeholders;
  for (std::size_t at = 1; at <= kept.size(); ++at) placeholders.push_back(fmt::format("?{}", at));
  insert.statement.emplace(
      db.prepare(fmt::format("INSERT INTO {} ({}) VALUES ({})", identifier(name), column_list(kept),
                             text::join(placeholders, ", "))));
  return insert;
}

void execute(db::Statement& insert) {
  while (insert.step()) continue;
  insert.reset();
}

/// The first column of a table's key, which names its rows in a refusal.
std::optional<std::string> key_column(Connection& db, const std::string& table) {
  return db.first<std::string>(
      "SELECT name FROM pragma_table_info(?1) WHERE pk = 1 ORDER BY cid LIMIT 1", table);
}

/// Where a row's name stands among the archive's columns: its table's key, the row's number where
/// the archive lacks it.
std::optional<std::size_t> name_column(Connection& db, const std::string& table,
                                       const std::vector<std::string>& columns) {
  const auto key = key_column(db, table);
  const auto found = key ? std::ranges::find(columns, *key) : columns.end();
  if (found == columns.end()) return std::nullopt;
  return static_cast<std::size_t>(found - columns.begin());
}

std::string row_name(std::span<const Cell> row, std::optional<std::size_t> named,
                     std::uint64_t at) {
  if (named && *named < row.size()) {
    if (const auto* name = row[*named].as<std::string>()) return text::quoted(*name);
    if (const auto* number = row[*named].as<std::uint64_t>()) return fmt::format("{}", *number);
    if (const auto* number = row[*named].as<std::int64_t>()) return fmt::format("{}", *number);
  }
  return fmt::format("row {}", at + 1);
}

/// Why a row that broke one of its table's rules cannot be kept, in words: SQLite's own wording is
/// kept only for a failure that is no such rule.
std::string why_not_kept(Connection& db, const db::DbError& error) {
  using Kind = db::BrokenRule::Kind;
  const auto rule = db.broken_rule();
  if (!rule) return std::string{error.detail()};
  const auto columns = text::join(rule->columns, " and ");
  switch (rule->kind) {
    case Kind::SameKey: return fmt::format("another of its rows has the same {}", columns);
    case Kind::NoValue: return fmt::format("it has no value for {}", columns);
    case Kind::NotAllowed: return "one of its values is not one this desk allows";
    case Kind::WrongType: return "one of its values is of the wrong kind";
  }
  return std::string{error.detail()};
}

/// Fills a table from the archive's rows; answers how many went in. A row that breaks one of the
/// table's rules is refused, naming the table and the row.
std::uint64_t insert_rows(Connection& db, const std::string& name, const Table& table) {
  if (row_count(table) == 0) return 0;
  auto [positions, insert] = insert_into(db, name, table.columns);
  if (!insert) return 0;
  const auto named = name_column(db, name, table.columns);
  std::uint64_t inserted = 0;
  for_each_row(table, [&](std::span<const Cell> row) {
    const auto refuse = [&](std::string_view why) {
      return Refusal(
          "this archive holds a row this desk cannot keep in {} ({}): {}; nothing was "
          "changed",
          name, row_name(row, named, inserted), text::quoted(why));
    };
    if (row.size() != table.columns.size()) throw refuse("it has the wrong number of values");
    try {
      for (std::size_t at = 0; at < positions.size(); ++at) {
        std::visit([&](const auto& value) { insert->bind(static_cast<int>(at + 1), value); },
                   bind(row[positions[at]]));
      }
      execute(*insert);
    } catch (const db::DbError& error) {
      const auto why = why_not_kept(db, error);
      insert->reset();
      throw refuse(why);
    } catch (const Refusal& malformed) {
      throw refuse(malformed.what());
    }
    ++inserted;
  });
  return inserted;
}

/// A restored session that still waits for its lesson needs the job that prepares it. The job's
/// fingerprint is that of the session's context, as planning writes it.
void queue_preparation(Connection& db, Instant now) {
  db.run("DELETE FROM study_preparation_jobs");
  const auto waiting = db.all<std::tuple<std::string, std::string>>(
      "SELECT id, context_json FROM study_sessions WHERE status IN ('planned', 'preparing')");
  const auto stamp = time::rfc3339_millis(now);
  for (const auto& [id, context] : waiting) {
    db.run(R"sql(
        INSERT INTO study_preparation_jobs (session_id, request_fingerprint, status, updated_at)
        VALUES (?1, ?2, 'queued', ?3))sql",
           id, crypto::sha256_hex(context), stamp);
  }
}

/// A row's key as a refusal names it, or its place in the table where it has no key of its own.
std::string key_of(Connection& db, const std::string& table, std::optional<std::int64_t> row) {
  const auto key = key_column(db, table);
  if (!key || !row) return fmt::format("row {}", row.value_or(0));
  const auto value = db.first<std::optional<std::string>>(
      fmt::format("SELECT CAST({} AS TEXT) FROM {} WHERE rowid = ?1", identifier(*key),
                  identifier(table)),
      *row);
  return value && *value ? text::quoted(**value) : fmt::format("row {}", *row);
}

void check_whole(Connection& db) {
  refuse_foreign_ids(db);
  using Loose = std::tuple<std::string, std::optional<std::int64_t>, std::string>;
  if (const auto loose = db.first<Loose>(
          R"sql(SELECT "table", rowid, parent FROM pragma_foreign_key_check LIMIT 1)sql")) {
    const auto& [table, row, parent] = *loose;
    throw Refusal(
        "this archive's records do not hang together: a row in {} ({}) names one of {} that it "
        "does not hold; nothing was changed",
        table, key_of(db, table, row), parent);
  }
  const auto integrity = db.one<std::string>("PRAGMA integrity_check");
  if (integrity != "ok") {
    throw Refusal(
        "the database failed its integrity check after the import ({}); nothing was changed",
        integrity);
  }
  // The desk puts its published classes in the catalogue from their rows as it starts, and one
  // that does not read would keep it from starting at all.
  if (const auto id = custom::unreadable_published(db)) {
    throw Refusal(
        "this archive holds a published class this build cannot read ({}); nothing was changed",
        *id);
  }
}

/// The whole as the archive brought it, before anything of this desk's is put back, so that what
/// is refused does not hang on the groups the learner takes. The archive's preparation jobs go
/// first: the desk queues its own once all is in.
void check_as_brought(Connection& db) {
  db.run("DELETE FROM study_preparation_jobs");
  check_whole(db);
}

/// How a restore that found nothing wrong ends: the caller's step just before the commit, such as
/// the copy of the database as it was, and whether it commits at all.
struct Ending {
  const std::function<void()>& before_commit;
  bool commits = true;
};

/// A trial that found nothing wrong, which rolls everything back.
struct Tried {};

/// Queues what waits to be prepared, reads each record that came in as the desk will and the desk's
/// own readings back, and only then counts the restore, lets the caller act and commits. Any
/// failure on the way rolls the restore back. `restored_before` is the count read as it began.
void end(Connection& db, Transaction& write, Instant now, const DeskRecords& records,
         const Ending& ending, std::uint64_t restored_before) {
  queue_preparation(db, now);
  records.read(db);
  read_back(db, now);
  if (!ending.commits) throw Tried{};
  count_restore(db, restored_before);
  ending.before_commit();
  write.commit();
}

/// The connection as a restore needs it: the keys judged once, before the commit, and the
/// triggers off, from before the transaction begins until after it ends.
class RestoreMode {
 public:
  explicit RestoreMode(Connection& db) : db_(db) {
    // Enforced on the way, the keys would look up every row that goes and comes, and carry out
    // the schema's cascades into the tables that an archive leaves alone.
    db.run("PRAGMA foreign_keys = 0");
    // The schema's triggers guard the desk's own changes: they would refuse to let rows go, and
    // take restored rows for new ones.
    try {
      db.enable_triggers(false);
    } catch (const std::exception&) {
      keys_on();
      throw;
    }
  }
  RestoreMode(const RestoreMode&) = delete;
  RestoreMode& operator=(const RestoreMode&) = delete;
  ~RestoreMode() {
    try {
      db_.enable_triggers(true);
    } catch (const std::exception&) {
    }
    keys_on();
  }

 private:
  void keys_on() {
    try {
      storage::migrations::enable_foreign_keys(db_);
    } catch (const std::exception&) {
    }
  }

  Connection& db_;
};

void empty_exportable(Connection& db, const std::vector<std::string>& tables) {
  for (const auto& name : tables | std::views::reverse)
    db.run(fmt::format("DELETE FROM {}", identifier(name)));
}

/// Inserts an archive's rows as its text is read, inside one transaction that begins with the
/// tables.
class Inserting final : public RowSink {
 public:
  Inserting(Connection& db, const Ending& ending, const Taken& taken)
      : db_(db), ending_(ending), taken_(taken) {}

  void begin(const Archive& archive) override {
    // Another database version is refused before anything happens, by the ordinary reading.
    if (user_version(db_) != archive.database_version) throw Unsure{};
    // Taken at once, waiting for another connection's write: a read begun first could not become
    // a write once that other write committed.
    write_.emplace(db_, Transaction::Mode::Immediate);
    tables_ = exportable_tables(db_);
    programs_.emplace(db_);
    records_.emplace(db_);
    restored_before_ = restores(db_);
    empty_exportable(db_, tables_);
  }

  std::vector<int> table(std::string_view name, const std::vector<std::string>& columns) override {
    const auto known = std::ranges::find(tables_, name);
    if (known == tables_.end()) throw Unsure{};
    insert_.reset();
    auto [positions, insert] = insert_into(db_, *known, columns);
    std::vector<int> places(columns.size(), -1);
    for (std::size_t kept = 0; kept < positions.size(); ++kept) {
      places[positions[kept]] = static_cast<int>(kept);
    }
    insert_ = std::move(insert);
    return places;
  }

  void value(int place, const Value& value) override {
    std::visit([&](const auto& held) { insert_->bind(place + 1, held); }, value);
  }

  void row() override {
    if (!insert_) return;
    execute(*insert_);
    ++inserted_;
  }

  /// After the whole text was read and checked.
  Restored finish(const Archive& archive, Instant now) {
    insert_.reset();
    refuse_keyless_rows(db_, tables_);
    read_settings(db_);
    check_as_brought(db_);
    auto left_out = programs_->put_back(db_, taken_);
    end(db_, *write_, now, *records_, ending_, restored_before_);
    return {inserted_, summarize(archive), std::move(left_out)};
  }

  /// The text is to be judged by the ordinary reading.
  struct Unsure {};

 private:
  Connection& db_;
  const Ending& ending_;
  const Taken& taken_;
  std::optional<Transaction> write_;
  std::vector<std::string> tables_;
  std::optional<DeskPrograms> programs_;
  std::optional<DeskRecords> records_;
  std::optional<db::Statement> insert_;
  std::uint64_t inserted_ = 0;
  std::uint64_t restored_before_ = 0;
};

}  // namespace

namespace {

Restored restore(Connection& db, const Archive& archive, Instant now, const Taken& taken,
                 const Ending& ending) {
  if (const auto local = user_version(db); local != archive.database_version) {
    throw Refusal(
        "this archive came from database version {} and this build is on {}; open it with a "
        "matching build",
        archive.database_version, local);
  }
  const RestoreMode mode{db};
  Restored restored{.summary = summarize(archive)};
  {
    Transaction write{db, Transaction::Mode::Immediate};
    const auto tables = exportable_tables(db);
    const DeskPrograms programs{db};
    const DeskRecords records{db};
    const auto restored_before = restores(db);
    empty_exportable(db, tables);
    for (const auto& [name, table] : archive.tables) {
      const auto known = std::ranges::find(tables, name);
      if (known == tables.end()) {
        throw Refusal(
            "this archive holds a table this build does not have ({}); update the app and import "
            "again",
            text::quoted(name));
      }
      restored.rows += insert_rows(db, *known, table);
    }
    refuse_keyless_rows(db, tables);
    read_settings(db);
    check_as_brought(db);
    restored.left_out = programs.put_back(db, taken);
    end(db, write, now, records, ending, restored_before);
  }
  return restored;
}

Restored restore(Connection& db, std::string_view text, Instant now, const Taken& taken,
                 const Ending& ending) {
  {
    const RestoreMode mode{db};
    Inserting inserting{db, ending, taken};
    std::optional<Archive> archive;
    try {
      archive = read_rows_beside(text, inserting);
    } catch (...) {
      // Any refusal met on the way is the ordinary reading's to give, which may find an earlier
      // one: the transaction is rolled back, and the text read again below.
    }
    if (archive) return inserting.finish(*archive, now);
  }
  return restore(db, read(text), now, taken, ending);
}

const std::function<void()> nothing_before_commit = [] {};

}  // namespace

Restored restore(Connection& db, const Archive& archive, Instant now, const Taken& taken) {
  return restore(db, archive, now, taken, {nothing_before_commit});
}

Restored restore(Connection& db, std::string_view text, Instant now,
                 const std::function<void()>& before_commit, const Taken& taken) {
  return restore(db, text, now, taken, {before_commit});
}

std::optional<std::string> trial(Connection& db, std::string_view text, Instant now) {
  try {
    restore(db, text, now, Taken{}, {nothing_before_commit, false});
  } catch (const Tried&) {
    return std::nullopt;
  } catch (const std::exception& refused) {
    return refused.what();
  }
  return std::nullopt;
}

}  // namespace reva::domain::portability
