/*
 * Looks for the exact text of a secret, either in strings gathered by place or cell by cell
 * through SQL, and names each place that matches. It also gathers the raw database bytes, which
 * the caller then searches.
 */
#include "support/leaks.hpp"

#include <fmt/core.h>

#include "base/files.hpp"
#include "support/desk.hpp"

namespace reva::test {

std::vector<std::string> places_holding(const Places& places, std::string_view secret) {
  std::vector<std::string> holding;
  for (const auto& [where, text] : places) {
    if (text.contains(secret)) holding.push_back(where);
  }
  return holding;
}

std::vector<std::string> columns_holding(Connection& db, std::string_view secret) {
  std::vector<std::string> holding;
  for (const auto& table :
       db.all<std::string>("SELECT name FROM sqlite_master WHERE type = 'table'")) {
    for (const auto& column :
         db.all<std::string>("SELECT name FROM pragma_table_info(?1)", table)) {
      // SQL parameters cannot stand for names, so the table and column are written into the query
      // in quotes, while the secret is bound. The cast lets blobs and numbers be searched as text.
      const auto rows = db.one<std::int64_t>(
          fmt::format(R"(SELECT count(*) FROM "{}" WHERE instr(CAST("{}" AS TEXT), ?1) > 0)", table,
                      column),
          secret);
      if (rows > 0) holding.push_back(table + "." + column);
    }
  }
  return holding;
}

std::string database_bytes() {
  std::string bytes;
  // Recent writes may still stand only in the write-ahead log.
  for (const auto* suffix : {"", "-wal"}) {
    const auto file = Desk::database_file().concat(suffix);
    if (fs::exists(file)) bytes += files::read(file);
  }
  return bytes;
}

}  // namespace reva::test
