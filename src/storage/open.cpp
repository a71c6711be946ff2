#include "storage/open.hpp"

#include <sqlite3.h>

#include "base/log.hpp"
#include "storage/migrations.hpp"
#include "storage/sqlite_files.hpp"

namespace reva::db {
namespace {

/// These keep the desk as quick after years as on its first day. Sessions and lessons are large
/// JSON documents, which can so be listed and counted without parsing one. Indexes hold no data of
/// their own, so they are no part of the schema's version.
void add_indexes(Connection& db) {
  Transaction write{db, Transaction::Mode::Deferred};
  db.run_script(R"sql(
      CREATE INDEX IF NOT EXISTS running_agent_calls ON agent_calls (id) WHERE status = 'running';
      CREATE INDEX IF NOT EXISTS concepts_by_course ON concepts (focus, title);
      CREATE INDEX IF NOT EXISTS occurrences_by_day ON schedule_occurrences (local_date);
      CREATE INDEX IF NOT EXISTS occurrences_by_disposition ON schedule_occurrences
        (disposition, local_date);
      CREATE INDEX IF NOT EXISTS study_sessions_by_day ON study_sessions
        (json_extract(context_json, '$.selection.service_date'), status, class_id, id, created_at);
      CREATE INDEX IF NOT EXISTS study_sessions_by_appointment ON study_sessions
        (json_extract(context_json, '$.selection.occurrence_id'));
      CREATE INDEX IF NOT EXISTS lesson_titles ON lesson_versions
        (session_id, json_extract(content_json, '$.title')))sql");
  write.commit();
}

void narrow(const fs::path& file, bool create) {
  if (const auto wider = files::make_private_file(file, create)) {
    log::warn("narrowed {} from {:04o} to 0600", file.string(), std::to_underlying(*wider));
  }
}

/// The study data is for its learner's eyes alone, and SQLite gives each journal file the rights
/// of the database. What stands in the place of a journal is not narrowed: a pipe is refused, and
/// the rights of a link are those of what it leads to.
void keep_private(const fs::path& file) {
  sqlite_files::refuse_journals_other_than_files(file);
  narrow(file, /*create=*/true);
  for (const auto suffix : sqlite_files::journal_suffixes) {
    narrow(fmt::format("{}{}", file.string(), suffix), /*create=*/false);
  }
}

}  // namespace

Connection open(const fs::path& file) {
  if (file.has_parent_path()) on_disk([&] { files::make_folders(file.parent_path()); });
  on_disk([&] { keep_private(file); });
  Connection db{file};
  // Reading it would leave read-only journal files, which go on failing once the file is writable.
  if (sqlite3_db_readonly(db.handle(), "main") == 1) {
    throw DbError::sqlite(fmt::format("attempt to write a readonly database: {}", file.string()));
  }
  storage::migrations::migrate(db, file);
  // Only now, so that a database that was refused is left exactly as it was.
  db.run_script("PRAGMA journal_mode = WAL");
  storage::migrations::enable_foreign_keys(db);
  add_indexes(db);
  return db;
}

}  // namespace reva::db
