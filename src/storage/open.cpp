#include "storage/open.hpp"

#include "storage/migrations.hpp"

namespace reva::db {

Connection open(const fs::path& file) {
  if (file.has_parent_path()) on_disk([&] { files::make_folders(file.parent_path()); });
  Connection db{file};
  storage::migrations::migrate(db, file);
  // Only now, so that a database that was refused is left exactly as it was.
  db.run_script("PRAGMA journal_mode = WAL");
  storage::migrations::enable_foreign_keys(db);
  return db;
}

}  // namespace reva::db
