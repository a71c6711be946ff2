#include "storage/open.hpp"

#include "storage/migrations.hpp"

namespace reva::db {
namespace {

/// Sessions and lessons are large JSON documents, and these let years of them be listed and counted
/// without parsing one. They hold no data of their own, so they are no part of the schema's
/// version.
void add_history_indexes(Connection& db) {
  db.run_script(R"sql(
      CREATE INDEX IF NOT EXISTS study_sessions_by_day ON study_sessions
        (json_extract(context_json, '$.selection.service_date'), status, class_id, id, created_at);
      CREATE INDEX IF NOT EXISTS study_sessions_by_appointment ON study_sessions
        (json_extract(context_json, '$.selection.occurrence_id'));
      CREATE INDEX IF NOT EXISTS lesson_titles ON lesson_versions
        (session_id, json_extract(content_json, '$.title')))sql");
}

}  // namespace

Connection open(const fs::path& file) {
  if (file.has_parent_path()) on_disk([&] { files::make_folders(file.parent_path()); });
  Connection db{file};
  storage::migrations::migrate(db, file);
  // Only now, so that a database that was refused is left exactly as it was.
  db.run_script("PRAGMA journal_mode = WAL");
  storage::migrations::enable_foreign_keys(db);
  add_history_indexes(db);
  return db;
}

}  // namespace reva::db
