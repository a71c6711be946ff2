#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/files.hpp"
#include "base/guarded.hpp"
#include "storage/statement.hpp"

namespace reva::db {

/// A rule of its table that a failed write broke, as SQLite tells it, with the columns it names.
struct BrokenRule {
  enum class Kind { SameKey, NoValue, NotAllowed, WrongType };
  Kind kind{};
  std::vector<std::string> columns;
};

/// An open database file, with foreign keys on and a five-second wait for other writers.
/// Statements are prepared once and kept. `Row::as` says what a row can be read as.
class Connection {
 public:
  enum class Mode { Create, ReadWrite, ReadOnly };
  explicit Connection(const fs::path& file, Mode mode = Mode::Create);

  /// Runs one statement and returns the number of rows it changed.
  template <class... Values>
  std::int64_t run(std::string_view sql, const Values&... values) {
    Query query{*this, sql, values...};
    while (query.step()) continue;
    return changed_rows();
  }

  /// Runs any number of statements that take no parameters.
  void run_script(std::string_view sql);

  template <class T, class... Values>
  std::optional<T> first(std::string_view sql, const Values&... values) {
    Query query{*this, sql, values...};
    if (!query.step()) return std::nullopt;
    return std::optional<T>{std::in_place, query->row().template as<T>()};
  }

  /// The first row, which must exist.
  template <class T, class... Values>
  T one(std::string_view sql, const Values&... values) {
    auto found = first<T>(sql, values...);
    if (!found) throw DbError::sqlite("Query returned no rows");
    return std::move(*found);
  }

  template <class T, class... Values>
  std::vector<T> all(std::string_view sql, const Values&... values) {
    std::vector<T> rows;
    for (Query query{*this, sql, values...}; query.step();) {
      rows.push_back(query->row().template as<T>());
    }
    return rows;
  }

  /// Whether the query has any row.
  template <class... Values>
  bool exists(std::string_view sql, const Values&... values) {
    return Query{*this, sql, values...}.step();
  }

  /// A statement of the caller's own, for a varying number of parameters or columns.
  Statement prepare(std::string_view sql) { return {handle(), sql}; }

  std::int64_t last_insert_id() const;
  bool in_transaction() const;
  /// The rule that the statement which just failed broke; nothing where it failed otherwise.
  std::optional<BrokenRule> broken_rule() const;
  /// Whether the schema's triggers fire for this connection's statements.
  void enable_triggers(bool enabled);
  /// Until `allow_writes`, every write through this connection is refused at once with `sentence`,
  /// without waiting for another connection's; reads go on as before.
  void refuse_writes(std::string sentence);
  void allow_writes();
  bool refuses_writes() const { return writes_refused_.has_value(); }
  sqlite3* handle() const { return handle_.get(); }

 private:
  using Statements = std::multimap<std::string, Statement, std::less<>>;

  /// A statement on loan from the connection's stock, so that a query can run inside another.
  class Query {
   public:
    template <class... Values>
    Query(Connection& owner, std::string_view sql, const Values&... values)
        : Query(owner, owner.borrow(sql)) {
      statement_.mapped().bind_all(values...);
    }
    ~Query();

    bool step();
    Statement* operator->() const { return &statement_.mapped(); }

   private:
    Query(Connection& owner, Statements::node_type statement)
        : owner_(owner), statement_(std::move(statement)) {}

    Connection& owner_;
    Statements::node_type statement_;
  };

  struct Close {
    void operator()(sqlite3* connection) const;
  };

  Statements::node_type borrow(std::string_view sql);
  std::int64_t changed_rows() const;
  /// Throws the refusal of writes, when they are refused and what just failed was one.
  void refuse_if_writing() const;

  std::unique_ptr<sqlite3, Close> handle_;
  Statements statements_;
  std::optional<std::string> writes_refused_;
};

/// Puts what the log of writes holds into the file and empties the log, which otherwise keeps the
/// size of the largest transaction since the desk started.
void empty_write_log(Connection& db);

/// Rolls back on every way out but `commit`. Transactions do not nest.
class [[nodiscard]] Transaction {
 public:
  enum class Mode {
    Immediate,
    Deferred,
    /// Part of the caller's transaction if one is open, otherwise immediate.
    Join,
  };

  explicit Transaction(Connection& db, Mode mode = Mode::Immediate);
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();

  void commit();

 private:
  Connection& db_;
  bool owned_;
};

/// While it lives, its connection's commits do not wait for the disk's flush: for a record that a
/// power cut may take back without harm, as the mark that some work has begun. A crash of the desk
/// alone loses nothing, and the next commit that waits for the disk carries it there too. Made
/// before the transaction that it covers; inside one, it leaves the flush to that one's commit.
class [[nodiscard]] Unflushed {
 public:
  explicit Unflushed(Connection& db);
  Unflushed(const Unflushed&) = delete;
  Unflushed& operator=(const Unflushed&) = delete;
  ~Unflushed();

 private:
  Connection& db_;
  std::optional<std::int64_t> level_;
};

/// The desk's own connection. Only its held lock gives a `Connection&`.
using Database = Guarded<Connection>;

/// While it lives, every write through the desk's own connection is refused with its sentence, and
/// every `SideWrite` of the same file waits for it to end or is refused in the same words: for work
/// on a connection of its own that must be the one writer until it ends. It stands once the side
/// writes already under way have ended.
class [[nodiscard]] WritesRefused {
 public:
  WritesRefused(Database& database, std::string sentence);
  WritesRefused(const WritesRefused&) = delete;
  WritesRefused& operator=(const WritesRefused&) = delete;
  ~WritesRefused();

 private:
  Database& database_;
  std::string file_;
};

/// A write on a connection of the desk's other than its own one, taken before its transaction and
/// kept until it ends. While a `WritesRefused` of its file stands, it waits for that to end, never
/// on the other's lock, or is refused with its sentence. Never made with the desk's lock held: the
/// one writer takes that lock before it ends.
class [[nodiscard]] SideWrite {
 public:
  enum class Meanwhile { Wait, Refuse };
  SideWrite(Connection& db, Meanwhile meanwhile);
  SideWrite(const SideWrite&) = delete;
  SideWrite& operator=(const SideWrite&) = delete;
  ~SideWrite();

 private:
  std::string file_;
};

}  // namespace reva::db

namespace reva {
using db::Connection;
using db::Transaction;
}  // namespace reva
