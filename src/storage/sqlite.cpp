/*
 * Wraps SQLite connections: opens files, runs scripts and kept statements, turns failures into
 * exceptions, and ties transactions, refused writes and lighter flushing to scopes. While a
 * connection refuses writes, a statement that tries one fails with the stored sentence instead of
 * a database error. `WritesRefused` and `SideWrite` meet in one registry for the whole process,
 * keyed by file: closing a file waits for the side writes under way, and a new one is refused or
 * waits until the file is open again.
 */
#include "storage/sqlite.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fmt/core.h>
#include <sqlite3.h>

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/text.hpp"
#include "storage/sqlite_files.hpp"

namespace reva::db {
namespace {

using namespace std::chrono_literals;

constexpr auto busy_timeout = 5s;
constexpr auto first_busy_pause = 20us;
constexpr auto longest_busy_pause = 5ms;

/// Waits for another connection's lock up to the time-out. A write holds it for about a disk
/// flush, so the pauses start far shorter than the whole milliseconds of SQLite's own wait.
int wait_while_busy(void*, int tries) {
  // SQLite calls the handler on the thread that runs the statement, with `tries` at 0 for the
  // first call of a wait, so one start time for each thread is enough.
  thread_local std::chrono::steady_clock::time_point since;
  const auto now = std::chrono::steady_clock::now();
  if (tries == 0) since = now;
  // Zero tells SQLite to stop trying, and the statement fails as busy.
  if (now - since >= busy_timeout) return 0;
  // The pause doubles from 20 µs: 40, 80 and so on. At 8 tries it would be 5120 µs, which the next
  // line cuts to 5 ms. Capping the exponent keeps the shift in range however long the wait.
  const auto pause = first_busy_pause * (1 << std::min(tries, 8));
  std::this_thread::sleep_for(std::min<std::chrono::microseconds>(pause, longest_busy_pause));
  return 1;
}

int open_flags(Connection::Mode mode) {
  switch (mode) {
    case Connection::Mode::ReadOnly: return SQLITE_OPEN_READONLY;
    case Connection::Mode::ReadWrite: return SQLITE_OPEN_READWRITE;
    case Connection::Mode::Create: return SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  }
  std::unreachable();
}

/// The file a connection writes, as SQLite names it whatever path opened it.
std::string file_of(Connection& db) {
  const char* name = sqlite3_db_filename(db.handle(), "main");
  return name == nullptr ? std::string{} : std::string{name};
}

/// Which files have a sole writer, and how many side writes are under way on each.
class SideWrites {
 public:
  void close(const std::string& file, const std::string& sentence) {
    std::unique_lock held{mutex_};
    // Recorded before the wait, so that no new side write can begin and the count can only fall. A
    // caller with a side write of its own on this file would wait for itself.
    refused_[file] = sentence;
    changed_.wait(held, [&] { return !writing_.contains(file); });
  }

  void open(const std::string& file) {
    {
      const std::lock_guard held{mutex_};
      refused_.erase(file);
    }
    changed_.notify_all();
  }

  void begin(const std::string& file, SideWrite::Meanwhile meanwhile) {
    std::unique_lock held{mutex_};
    // Only `Refuse` throws here; otherwise the wait below lasts until `open` removes the file, and
    // ends at once if it was never closed.
    if (const auto refused = refused_.find(file);
        refused != refused_.end() && meanwhile == SideWrite::Meanwhile::Refuse) {
      throw Refusal(refused->second);
    }
    changed_.wait(held, [&] { return !refused_.contains(file); });
    ++writing_[file];
  }

  void end(const std::string& file) {
    {
      const std::lock_guard held{mutex_};
      // The entry goes at zero because `close` waits for the key to be absent, not for a count.
      if (--writing_[file] == 0) writing_.erase(file);
    }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, std::string, std::less<>> refused_;
  std::map<std::string, int, std::less<>> writing_;
};

SideWrites& side_writes() {
  static SideWrites writes;
  return writes;
}

}  // namespace

Connection::Connection(const fs::path& file, Mode mode) {
  // SQLite would make a new, empty database where the link leads, as if the learner's were gone.
  if (!file.empty() && file != ":memory:") on_disk([&] { files::refuse_broken_link(file); });
  sqlite_files::forget_refusal();
  sqlite3* opened = nullptr;
  // Without SQLite's mutex, two threads must not use one connection at the same time.
  const int status = sqlite3_open_v2(file.c_str(), &opened, open_flags(mode) | SQLITE_OPEN_NOMUTEX,
                                     sqlite_files::opener());
  // SQLite usually gives a handle even when opening fails. Owning it before the status is looked
  // at closes it on every throw, and keeps it alive for the error message.
  handle_.reset(opened);
  if (status != SQLITE_OK) {
    if (auto refused = sqlite_files::refusal_met()) throw *refused;
    throw DbError::sqlite(fmt::format("{}: {}", sqlite3_errmsg(opened), file.string()));
  }
  sqlite3_busy_handler(opened, wait_while_busy, nullptr);
  run_script("PRAGMA foreign_keys = ON");
}

void Connection::run_script(std::string_view sql) {
  sqlite_files::forget_refusal();
  // The copy adds the terminating zero that SQLite needs and a view may lack.
  if (sqlite3_exec(handle(), std::string{sql}.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    refuse_if_writing();
    throw sqlite_files::failure(handle());
  }
}

namespace {

/// The columns of a message such as "UNIQUE constraint failed: classes.id, classes.label".
std::vector<std::string> columns_in(std::string_view message) {
  std::vector<std::string> columns;
  // The example above gives "id" and "label". A message without "failed: " names no columns.
  const auto named = text::split_once(message, "failed: ");
  if (!named) return columns;
  for (const auto column : text::split(named->second, ", ")) {
    const auto dot = column.rfind('.');
    columns.emplace_back(dot == std::string_view::npos ? column : column.substr(dot + 1));
  }
  return columns;
}

}  // namespace

std::optional<BrokenRule> Connection::broken_rule() const {
  using Kind = BrokenRule::Kind;
  const auto columns = [&] { return columns_in(sqlite3_errmsg(handle())); };
  // Code and message belong to the connection's latest call, so this must be asked before another
  // statement runs on it.
  switch (sqlite3_extended_errcode(handle())) {
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_ROWID: return BrokenRule{Kind::SameKey, columns()};
    case SQLITE_CONSTRAINT_NOTNULL: return BrokenRule{Kind::NoValue, columns()};
    case SQLITE_CONSTRAINT_CHECK: return BrokenRule{Kind::NotAllowed, {}};
    case SQLITE_CONSTRAINT_DATATYPE:
    case SQLITE_MISMATCH: return BrokenRule{Kind::WrongType, {}};
    default: return std::nullopt;
  }
}

std::int64_t Connection::last_insert_id() const { return sqlite3_last_insert_rowid(handle()); }
bool Connection::in_transaction() const { return sqlite3_get_autocommit(handle()) == 0; }

void Connection::enable_triggers(bool enabled) {
  // SQLite writes the resulting state here. As -1 matches neither state, a value left unset counts
  // as a failure.
  int now_enabled = -1;
  const int status =
      sqlite3_db_config(handle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, enabled ? 1 : 0, &now_enabled);
  if (status != SQLITE_OK || now_enabled != (enabled ? 1 : 0)) {
    throw DbError::sqlite(sqlite3_errmsg(handle()));
  }
}
std::int64_t Connection::changed_rows() const { return sqlite3_changes64(handle()); }

void Connection::refuse_writes(std::string sentence) {
  // SQLite itself then refuses every statement that would write, before it takes the file's lock.
  run_script("PRAGMA query_only = 1");
  writes_refused_ = std::move(sentence);
}

void Connection::allow_writes() {
  run_script("PRAGMA query_only = 0");
  writes_refused_.reset();
}

void Connection::refuse_if_writing() const {
  // This is the plain code that `query_only` causes. Read-only failures with a more specific
  // extended code stay database errors.
  if (writes_refused_ && sqlite3_extended_errcode(handle()) == SQLITE_READONLY) {
    throw Refusal(*writes_refused_);
  }
}

// This form of close waits for the last statement to be finalized, so the kept statements may be
// destroyed after the handle.
void Connection::Close::operator()(sqlite3* connection) const { sqlite3_close_v2(connection); }

Connection::Statements::node_type Connection::borrow(std::string_view sql) {
  auto kept = statements_.find(sql);
  if (kept == statements_.end()) kept = statements_.emplace(sql, prepare(sql));
  // A borrowed statement leaves the map, so a nested query with the same SQL prepares its own
  // instead of disturbing this one. `Query` gives it back when it ends.
  return statements_.extract(kept);
}

bool Connection::Query::step() {
  try {
    return statement_.mapped().step();
  } catch (const DbError&) {
    owner_.refuse_if_writing();
    throw;
  }
}

Connection::Query::~Query() {
  // Ends the run even if rows were left unread, so that the statement no longer holds a read open.
  statement_.mapped().reset();
  // A pragma does its work while it is prepared, so it must be prepared anew each time.
  if (!statement_.key().starts_with("PRAGMA")) owner_.statements_.insert(std::move(statement_));
}

void empty_write_log(Connection& db) { db.run_script("PRAGMA wal_checkpoint(TRUNCATE)"); }

Transaction::Transaction(Connection& db, Mode mode)
    : db_(db), owned_(mode != Mode::Join || !db.in_transaction()) {
  // An immediate transaction takes the write lock here, so the wait for other writers comes before
  // any of its work. A joined one begins nothing, and leaves commit and rollback to the outer one.
  if (owned_) db_.run(mode == Mode::Deferred ? "BEGIN DEFERRED" : "BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
  // SQLite rolls back by itself after some errors, and then no transaction is left to end.
  if (owned_ && db_.in_transaction()) {
    sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
  }
}

void Transaction::commit() {
  if (owned_) db_.run("COMMIT");
  // Reached only if COMMIT succeeded; if it throws, the destructor still rolls back.
  owned_ = false;
}

WritesRefused::WritesRefused(Database& database, std::string sentence) : database_(database) {
  {
    // The lock is let go at the end of this block, before `close` waits, so a side write that
    // needs the database can still finish.
    auto db = database_.lock();
    file_ = file_of(db);
    db->refuse_writes(sentence);
  }
  side_writes().close(file_, sentence);
}

WritesRefused::~WritesRefused() {
  try {
    database_.lock()->allow_writes();
  } catch (const std::exception&) {
  }
  // Runs even if `allow_writes` failed, as the side writes that wait for this file would otherwise
  // never wake.
  side_writes().open(file_);
}

SideWrite::SideWrite(Connection& db, Meanwhile meanwhile) : file_(file_of(db)) {
  side_writes().begin(file_, meanwhile);
}

SideWrite::~SideWrite() { side_writes().end(file_); }

Unflushed::Unflushed(Connection& db) : db_(db) {
  // The level cannot change inside a transaction, whose own commit then decides.
  if (db.in_transaction()) return;
  // Kept for the destructor: a level of 2 (FULL) becomes 1 (NORMAL) for this scope and then 2
  // again. If it is empty, nothing was changed and nothing is restored.
  level_ = db.one<std::int64_t>("PRAGMA synchronous");
  // In write-ahead mode the normal level flushes only at checkpoints, which keep the order.
  db_.run_script("PRAGMA synchronous = NORMAL");
}

Unflushed::~Unflushed() {
  if (!level_) return;
  const auto level = fmt::format("PRAGMA synchronous = {}", *level_);
  // Called directly, with its result ignored, because `run_script` could throw out of a
  // destructor.
  sqlite3_exec(db_.handle(), level.c_str(), nullptr, nullptr, nullptr);
}

}  // namespace reva::db
