// clang-format off
// FROZEN. This file's text is part of the checksum of migration 1. Change one byte of it, even in
// a comment, and every existing database refuses to open. A change of schema is a new migration.

#include "storage/migrations/legacy_v1.hpp"

#include "base/embedded.hpp"

namespace reva::storage::migrations::legacy_v1 {
namespace {

/// A column that older shapes of a table lack, and the statement that adds it.
struct Column {
  std::string table;
  std::string column;
  std::string sql;
};
BOOST_DESCRIBE_STRUCT(Column, (), (table, column, sql))

std::string_view piece(const std::string& name) {
  return embedded::file("src/storage/migrations/" + name);
}

bool has_column(Connection& db, std::string_view table, std::string_view column) {
  return db.exists("SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2", table, column);
}

bool accepts_every_lesson_source(Connection& db) {
  const auto definition = db.one<std::string>(
      "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = 'courses'");
  return definition.contains("'deepseek'") && definition.contains("'custom'");
}

}  // namespace

void apply(Connection& db) {
  db.run_script(piece("001_legacy_baseline.sql"));
  for (const auto& later : db::from_json<std::vector<Column>>(piece("001_legacy_columns.json"))) {
    if (!has_column(db, later.table, later.column)) db.run_script(later.sql);
  }
  if (!accepts_every_lesson_source(db)) db.run_script(piece("001_course_sources.sql"));
  if (!has_column(db, "exercise_drafts", "classroom_session_id")) {
    db.run_script(piece("001_exercise_owners.sql"));
  }
}

}  // namespace reva::storage::migrations::legacy_v1
