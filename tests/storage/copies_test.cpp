/*
 * Works on real SQLite files in a sandbox to check two kinds of copy: the backup made before a
 * migration, and the adoption of an earlier database as the desk's own. Both must carry what was
 * committed and nothing else, and leave no partial file when they fail. The `Adoption` fixture
 * gives two places where an earlier database may lie, and its tests plant files there before they
 * call `adopt`. `adopt` returns the path it copied from, or nothing when it made no copy.
 */
#include <gmock/gmock.h>

#include "data.hpp"
#include "storage/adoption.hpp"
#include "storage/backup.hpp"
#include "storage/config.hpp"
#include "storage/sqlite_files.hpp"
#include "support/database.hpp"

namespace reva::storage {
namespace {

using migrations::publish_backup;
using test::files_in;
using testing::ElementsAre;

TEST(Backup, IsOnePrivateFileWithWhatWasCommitted) {
  const auto file = test::sandbox() / "study.db";
  Connection db = test::seeded_database(file);
  db::set_config(db, "model", "still-only-in-the-write-ahead-log");
  // The transaction stays open while the backup is made, so the copy must take the first value
  // from the write-ahead log and leave out the second.
  Transaction write{db};
  db::set_config(db, "model", "not-committed");

  const auto backup = publish_backup(file, "before-import");
  EXPECT_THAT(files_in(test::sandbox() / "backups"), ElementsAre(backup));
  EXPECT_EQ(fs::status(backup).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  Connection copy{backup};
  // In this journal mode the copy needs no log beside it, so the one file is complete by itself.
  EXPECT_EQ(copy.one<std::string>("PRAGMA journal_mode"), "delete");
  EXPECT_EQ(db::get_config(copy, "model"), "still-only-in-the-write-ahead-log");
  // The same label a second time must give a new name, or the earlier backup would be overwritten.
  EXPECT_NE(publish_backup(file, "before-import"), backup);
}

TEST(Backup, ThatFailsItsCheckLeavesNoFile) {
  const auto file = test::sandbox() / "study.db";
  // The index is filled from `text`, then its stored definition is changed to `day`. Its entries
  // no longer match the table, which the integrity check reports although the file still opens.
  Connection{file}.run_script(R"sql(
    CREATE TABLE notes (text, day);
    INSERT INTO notes VALUES ('a', 1);
    CREATE INDEX by_text ON notes (text);
    PRAGMA writable_schema = ON;
    UPDATE sqlite_schema SET sql = 'CREATE INDEX by_text ON notes (day)' WHERE type = 'index')sql");
  EXPECT_THAT(test::error_of([&] { publish_backup(file, "before-import"); }),
              testing::StartsWith("pre-migration backup failed: SQLite integrity check failed: "));
  EXPECT_THAT(files_in(test::sandbox() / "backups"), testing::IsEmpty());
}

class Adoption : public testing::Test {
 protected:
  Adoption() { files::make_folders(folder); }

  static void write_profile(const fs::path& file, std::string_view model) {
    Connection earlier = test::seeded_database(file);
    db::set_config(earlier, "model", model);
  }

  std::optional<fs::path> adopt() { return adoption::adopt(folder, database); }

  std::optional<std::string> adopted_model() {
    Connection db{database, Connection::Mode::ReadWrite};
    return db::get_config(db, "model");
  }

  const fs::path folder = test::sandbox() / "desk";
  const fs::path database = folder / "vellacord.db";
  const fs::path inside = folder / "tambrel.db";
  const fs::path beside = test::sandbox() / "com.halvenmoor.tambrel/tambrel.db";
};

TEST_F(Adoption, CopiesTheFirstEarlierDatabaseThatHasContent) {
  EXPECT_EQ(adopt(), std::nullopt);
  write_profile(beside, "beside");
  // The place inside the folder comes first, as the second half shows, but an empty file there is
  // passed over and the search goes on.
  files::write_whole(inside, "");
  const auto untouched = files::read(beside);
  EXPECT_EQ(adopt(), beside);
  EXPECT_EQ(adopted_model(), "beside");
  EXPECT_TRUE(files::read(beside) == untouched);

  // The adopted copy has to go before the second half, since `adopt` does nothing once the desk
  // has a database.
  files::remove(database);
  files::remove(inside);
  write_profile(inside, "inside");
  EXPECT_EQ(adopt(), inside);
  EXPECT_EQ(adopted_model(), "inside");
}

TEST_F(Adoption, NeverReplacesTheDesksOwnDatabase) {
  write_profile(beside, "beside");
  // Even an empty file counts as the desk's own database: it is the file's existence that decides,
  // not its content.
  files::write_whole(database, "");
  EXPECT_EQ(adopt(), std::nullopt);
  EXPECT_EQ(fs::file_size(database), 0u);
}

TEST_F(Adoption, ThatFailsLeavesNothingForTheNextStartToOpen) {
  files::write_whole(inside, std::string(4096, 'x'));
  EXPECT_THROW(adopt(), db::DbError);
  // Only the unreadable source remains, with neither a database nor a partial copy beside it.
  EXPECT_THAT(files_in(folder), ElementsAre(inside));
}

TEST_F(Adoption, IsNotMisledByWhatACrashOrADeletionLeftBehind) {
  std::string stray_log;
  {
    Connection deleted = test::seeded_database(database);
    db::set_config(deleted, "model", "deleted");
    // The log is read while the connection is open, because SQLite normally removes it when the
    // last connection closes.
    stray_log = files::read(folder / "vellacord.db-wal");
  }
  files::remove(database);
  // A log left beside a new database could be replayed into it, and the model would then read
  // "deleted" instead of "beside".
  files::write_whole(folder / "vellacord.db-wal", stray_log);
  files::write_whole(folder / "vellacord.db.partial", std::string(4096, 'x'));

  write_profile(beside, "beside");
  EXPECT_EQ(adopt(), beside);
  EXPECT_EQ(adopted_model(), "beside");
}

// SQLite would wait for ever on a pipe in the place of the earlier journal, and a copy would take a
// link for the journal itself: each is refused in words that name it, and no profile is made.
TEST_F(Adoption, RefusesWhatStandsInThePlaceOfAnEarlierJournal) {
  write_profile(inside, "inside");
  for (const auto suffix : db::sqlite_files::journal_suffixes) {
    for (const auto kind : test::not_files) {
      SCOPED_TRACE(fmt::format("{} as {}", kind, suffix));
      const fs::path other = inside.native() + std::string{suffix};
      {
        const test::NotAFileAt in_place{other, kind};
        EXPECT_EQ(test::error_of([&] { adopt(); }),
                  fmt::format("{} is {}, not a file", other.string(), kind));
        EXPECT_FALSE(files::exists(database));
      }
      // Clears the path for the next kind, and after the last one leaves no journal name taken, so
      // the adoption below can succeed.
      files::remove(other);
    }
  }
  EXPECT_EQ(adopt(), inside);
  EXPECT_EQ(adopted_model(), "inside");
}

TEST_F(Adoption, TakesWhatWasCommittedWhenTheEarlierProductWasCutOffMidWrite) {
  // What a kill leaves in the middle of a write: pages of the database already changed, and the
  // journal that holds what they were before.
  const fs::path writing = test::sandbox() / "writing.db";
  {
    Connection earlier{writing};
    // The notes take about 500 * 400 = 200000 bytes. With a cache of one page, SQLite must write
    // changed pages to the file before the commit, which puts uncommitted data in the database and
    // the old pages in the journal.
    earlier.run_script(R"sql(
      PRAGMA journal_mode = DELETE;
      CREATE TABLE config (key TEXT PRIMARY KEY, value TEXT NOT NULL);
      INSERT INTO config VALUES ('model', 'committed');
      CREATE TABLE notes (text TEXT NOT NULL);
      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500)
      INSERT INTO notes SELECT randomblob(400) FROM n;
      PRAGMA cache_size = 1;
      BEGIN;
      UPDATE config SET value = 'never committed';
      UPDATE notes SET text = randomblob(400))sql");
    // Both files are copied while the transaction is open. Closing the connection would roll it
    // back and remove the journal, and nothing would be left to recover.
    files::write_whole(inside.native() + "-journal", files::read(writing.native() + "-journal"));
    files::write_whole(inside, files::read(writing));
  }
  const auto journal = files::read(inside.native() + "-journal");
  const auto untouched = files::read(inside);

  EXPECT_EQ(adopt(), inside);
  EXPECT_EQ(adopted_model(), "committed");
  // The rollback has to happen on the copy: the earlier database and its journal must keep their
  // bytes, and the desk's new database ends with no journal of its own.
  EXPECT_TRUE(files::read(inside) == untouched);
  EXPECT_TRUE(files::read(inside.native() + "-journal") == journal);
  EXPECT_THAT(files_in(folder),
              testing::UnorderedElementsAre(database, inside, inside.native() + "-journal"));
}

}  // namespace
}  // namespace reva::storage
