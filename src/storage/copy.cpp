#include "storage/copy.hpp"

#include <sqlite3.h>

#include "base/scope_exit.hpp"
#include "storage/sqlite_files.hpp"

namespace reva::storage {
namespace {

/// All of them in one step, which reads one moment of the source: a step that leaves some for
/// later starts again from the first page if another connection writes meanwhile.
constexpr int pages_per_step = -1;

void copy_pages(Connection& from, Connection& to) {
  sqlite3_backup* copy = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
  if (!copy) throw db::DbError::sqlite(sqlite3_errmsg(to.handle()));
  ScopeExit finish{[copy] { sqlite3_backup_finish(copy); }};

  db::sqlite_files::forget_refusal();
  int status = SQLITE_OK;
  while (status == SQLITE_OK) status = sqlite3_backup_step(copy, pages_per_step);
  if (status == SQLITE_DONE) return;
  throw db::sqlite_files::refusal_met().value_or(db::DbError::sqlite(sqlite3_errstr(status)));
}

}  // namespace

PartialCopy::~PartialCopy() { discard_database(file_); }

void PartialCopy::fill_from(const fs::path& source) {
  {
    Connection from{source, Connection::Mode::ReadOnly};
    Connection to{file_};
    copy_pages(from, to);
  }
  // The copy inherits its source's journal mode, which only a new connection sees.
  Connection{file_}.run_script("PRAGMA journal_mode = DELETE");
}

void PartialCopy::publish_as(const fs::path& target) {
  db::on_disk([&] {
    files::flush(file_);
    files::rename(file_, target);
    files::flush(target.has_parent_path() ? target.parent_path() : ".");
  });
}

void discard_database(const fs::path& file) noexcept {
  ::unlink(file.c_str());
  for (const auto suffix : db::sqlite_files::journal_suffixes) {
    ::unlink((file.native() + std::string{suffix}).c_str());
  }
}

}  // namespace reva::storage
