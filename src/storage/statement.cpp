/*
 * Carries a query from SQL text to typed values: a `Statement` is prepared, gets its parameters,
 * and is stepped, and a `Row` reads the columns where it stands. Views that a `Row` returns point
 * into SQLite's memory and end with the next step or reset. Failed SQLite calls become errors
 * through `sqlite_files::failure`, so preparing and stepping, which may open files, first forget
 * an old refusal.
 */
#include "storage/statement.hpp"

#include <sqlite3.h>

#include "base/unicode.hpp"
#include "storage/sqlite_files.hpp"

namespace reva::db {

int Row::column_count() const { return sqlite3_column_count(statement_); }

std::string_view Row::column_name(int column) const {
  return sqlite3_column_name(statement_, column);
}

Row::Type Row::type(int column) const {
  if (column < 0 || column >= column_count()) {
    throw DbError::sqlite(fmt::format("Invalid column index: {}", column));
  }
  // `Type` counts from 1 in the order of SQLite's own type codes, so a cast is enough.
  return static_cast<Type>(sqlite3_column_type(statement_, column));
}

std::string_view Row::bytes(int column) const {
  // The address is asked for before the size, the order SQLite advises; an empty blob gives a null
  // address and size 0, thus an empty view.
  const auto* start = static_cast<const char*>(sqlite3_column_blob(statement_, column));
  return {start, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))};
}

std::int64_t Row::integer(int column) const {
  expect(column, Type::Integer);
  return sqlite3_column_int64(statement_, column);
}

double Row::real(int column) const {
  if (type(column) != Type::Integer) expect(column, Type::Real);
  return sqlite3_column_double(statement_, column);
}

std::string_view Row::text(int column) const {
  expect(column, Type::Text);
  const auto stored = bytes(column);
  // SQLite stores text without checking its encoding, so invalid UTF-8 can turn up here.
  if (!unicode::is_valid(stored)) refuse_value(column);
  return stored;
}

void Row::expect(int column, Type wanted) const {
  static constexpr std::string_view names[] = {"", "Integer", "Real", "Text", "Blob", "Null"};
  if (const Type found = type(column); found != wanted) {
    throw DbError::sqlite(fmt::format("Invalid column type {} at index: {}, name: {}",
                                      names[std::to_underlying(found)], column,
                                      column_name(column)));
  }
}

void Row::refuse_value(int column) const {
  throw DbError::sqlite(
      fmt::format("Invalid column value at index: {}, name: {}", column, column_name(column)));
}

Statement::Statement(sqlite3* connection, std::string_view sql) {
  sqlite3_stmt* prepared = nullptr;
  sqlite_files::forget_refusal();
  // The length is passed, so `sql` needs no terminating zero. Only the first statement in it is
  // prepared.
  if (sqlite3_prepare_v2(connection, sql.data(), static_cast<int>(sql.size()), &prepared,
                         nullptr) != SQLITE_OK) {
    throw sqlite_files::failure(connection);
  }
  handle_.reset(prepared);
}

bool Statement::step() {
  sqlite_files::forget_refusal();
  const int status = sqlite3_step(handle_.get());
  if (status != SQLITE_ROW && status != SQLITE_DONE) check(status);
  return status == SQLITE_ROW;
}

void Statement::reset() noexcept {
  // The status is dropped because it only repeats the failure of the last step. A reset alone
  // would keep the bound values, hence the clearing.
  sqlite3_reset(handle_.get());
  sqlite3_clear_bindings(handle_.get());
}

void Statement::Finalize::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

void Statement::expect_parameters(int count) const {
  // SQLite runs an unbound parameter as NULL without complaint, so the count is compared first. It
  // is the highest index: SQL with only ?1 and ?3 needs three values.
  if (const int needed = sqlite3_bind_parameter_count(handle_.get()); needed != count) {
    throw DbError::sqlite(fmt::format(
        "Wrong number of parameters passed to query. Got {}, needed {}", count, needed));
  }
}

void Statement::bind_null(int index) { check(sqlite3_bind_null(handle_.get(), index)); }

void Statement::bind_integer(int index, std::int64_t value) {
  check(sqlite3_bind_int64(handle_.get(), index, value));
}

void Statement::bind_real(int index, double value) {
  check(sqlite3_bind_double(handle_.get(), index, value));
}

// SQLite copies the bytes during the call, so `value` need not outlive it.
void Statement::bind_text(int index, std::string_view value) {
  // An empty view may have no address, which SQLite would bind as NULL.
  check(sqlite3_bind_text64(handle_.get(), index, value.empty() ? "" : value.data(), value.size(),
                            SQLITE_TRANSIENT, SQLITE_UTF8));
}

void Statement::bind_blob(int index, std::string_view bytes) {
  // As for text: an empty blob must not be bound as NULL.
  check(sqlite3_bind_blob64(handle_.get(), index, bytes.empty() ? "" : bytes.data(), bytes.size(),
                            SQLITE_TRANSIENT));
}

void Statement::check(int status) const {
  if (status != SQLITE_OK) throw sqlite_files::failure(sqlite3_db_handle(handle_.get()));
}

}  // namespace reva::db
