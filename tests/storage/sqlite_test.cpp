#include "storage/sqlite.hpp"

#include <latch>
#include <thread>

#include <gmock/gmock.h>

#include "storage/open.hpp"
#include "storage/sqlite_files.hpp"
#include "support/sandbox.hpp"

namespace reva::db {
namespace {

using test::error_of;
using testing::StartsWith;

TEST(Sqlite, ColumnsAreNeverCoerced) {
  Connection db{":memory:"};
  EXPECT_EQ(db.one<double>("SELECT 3"), 3.0);
  EXPECT_EQ((db.one<std::pair<std::string, std::optional<int>>>("SELECT ?1, ?2", std::string_view{},
                                                                std::nullopt)),
            std::pair(std::string{}, std::optional<int>{}));
  for (const auto* sql : {"SELECT NULL", "SELECT '3'", "SELECT 3.0", "SELECT -1"}) {
    EXPECT_THAT(error_of([&] { db.one<unsigned>(sql); }),
                StartsWith("sqlite error: Invalid column"));
  }
  EXPECT_EQ(error_of([&] { db.one<int>("SELECT 1 WHERE 0"); }),
            "sqlite error: Query returned no rows");
  EXPECT_THROW(db.run("SELECT ?1, ?2", 1), DbError);
  EXPECT_THROW(db.run("SELECT ?1"), DbError);
}

// SQLite would wait on a pipe for ever, and take a device for a database: both are refused in words
// that name them before SQLite opens them, in every mode.
TEST(Sqlite, APipeOrADeviceInThePlaceOfADatabaseIsRefusedBeforeItIsOpened) {
  const auto pipe = test::sandbox() / "study.db";
  const test::PipeLetGo let_go{pipe};
  using enum Connection::Mode;
  for (const auto mode : {ReadOnly, ReadWrite, Create}) {
    for (const auto& [file, kind] :
         {std::pair<fs::path, std::string>{pipe, "a named pipe"}, {"/dev/zero", "a device"}}) {
      EXPECT_EQ(error_of([&] {
                  Connection{file, mode};
                }),
                fmt::format("filesystem error: {} is {}, not a file", file.string(), kind));
    }
  }
}

// SQLite opens the files beside a database itself, each when it first needs it: whatever stands in
// the place of one is refused in words that name it, when the desk starts on the database and
// when a connection made before it was there first reads or writes.
TEST(Sqlite, WhatStandsInThePlaceOfAJournalIsRefusedInWordsThatNameIt) {
  for (const auto suffix : sqlite_files::journal_suffixes) {
    for (const auto kind : test::not_files) {
      SCOPED_TRACE(fmt::format("{} as {}", kind, suffix));
      const auto folder = test::sandbox() / fmt::format("{}{}", suffix, kind.substr(2));
      const auto file = folder / "study.db";
      files::make_folders(folder);
      Connection{file}.run_script("PRAGMA journal_mode = WAL; CREATE TABLE said (line TEXT)");
      Connection before{file, Connection::Mode::ReadWrite};

      const fs::path other = file.native() + std::string{suffix};
      const test::NotAFileAt in_place{other, kind};
      const auto refusal =
          fmt::format("filesystem error: {} is {}, not a file", other.string(), kind);
      EXPECT_EQ(error_of([&] { db::open(file); }), refusal);
      EXPECT_EQ(error_of([&] { before.one<int>("SELECT count(*) FROM said"); }), refusal);
      EXPECT_EQ(error_of([&] { before.run("INSERT INTO said VALUES ('')"); }), refusal);
    }
  }
}

// A copy, a backup and the earlier product's database keep a journal of the older kind, which
// SQLite makes at the first write.
TEST(Sqlite, WhatStandsInThePlaceOfAJournalMadeAtTheFirstWriteIsRefused) {
  for (const auto kind : test::not_files) {
    SCOPED_TRACE(kind);
    const auto file = test::sandbox() / fmt::format("{}.db", kind.substr(2));
    Connection db{file};
    db.run_script("CREATE TABLE said (line TEXT)");
    const fs::path journal = file.native() + "-journal";
    const test::NotAFileAt in_place{journal, kind};
    const auto refusal =
        fmt::format("filesystem error: {} is {}, not a file", journal.string(), kind);
    EXPECT_EQ(error_of([&] { db.run("INSERT INTO said VALUES ('')"); }), refusal);
    // SQLite would take it for the journal of a write cut off, to be played back.
    EXPECT_EQ(error_of([&] { db.one<int>("SELECT count(*) FROM said"); }), refusal);
    files::remove(journal);
    EXPECT_EQ(db.one<int>("SELECT count(*) FROM said"), 0);
  }
}

// A database that a link leads to is the learner's, wherever it lies. One that a link leads nowhere
// to may lie on a drive that is not attached, and is not made anew as if the learner's were gone.
TEST(Sqlite, ALinkToADatabaseIsFollowedAndOneThatLeadsNowhereIsRefused) {
  const auto elsewhere = test::sandbox() / "stick/study.db";
  const auto link = test::sandbox() / "study.db";
  fs::create_symlink(elsewhere, link);
  const auto refusal = fmt::format("filesystem error: {} is a link to {}, where there is nothing",
                                   link.string(), elsewhere.string());
  using enum Connection::Mode;
  for (const auto mode : {ReadOnly, ReadWrite, Create}) {
    EXPECT_EQ(error_of([&] { Connection{link, mode}; }), refusal);
  }
  EXPECT_EQ(error_of([&] { db::open(link); }), refusal);
  EXPECT_FALSE(fs::exists(elsewhere.parent_path()));

  files::make_folders(elsewhere.parent_path());
  db::open(elsewhere).run_script("CREATE TABLE said (line TEXT)");
  db::open(link).run("INSERT INTO said VALUES ('through the link')");
  EXPECT_EQ(Connection{elsewhere}.one<std::string>("SELECT line FROM said"), "through the link");
}

TEST(Sqlite, ATransactionThatFailsToCommitLeavesNothing) {
  Connection db{":memory:"};
  db.run_script(
      "CREATE TABLE parent (id INTEGER PRIMARY KEY);"
      "CREATE TABLE child (parent REFERENCES parent DEFERRABLE INITIALLY DEFERRED)");
  const auto orphan = [&] {
    Transaction write{db};
    db.run("INSERT INTO child VALUES (1)");
    EXPECT_THROW(Transaction{db}.commit(), DbError);
    Transaction{db, Transaction::Mode::Join}.commit();
    EXPECT_TRUE(db.in_transaction());
    write.commit();
  };
  EXPECT_EQ(error_of(orphan), "sqlite error: FOREIGN KEY constraint failed");
  EXPECT_FALSE(db.in_transaction());
  EXPECT_FALSE(db.exists("SELECT 1 FROM child"));
}

TEST(Sqlite, AWriterWaitsForAnotherConnectionsWriteToEnd) {
  const auto file = test::sandbox() / "waiting.db";
  Connection first{file};
  first.run_script("PRAGMA journal_mode = WAL; CREATE TABLE said (line TEXT)");
  Connection second{file};

  std::latch holding{1};
  std::jthread writer{[&] {
    Transaction write{first};
    first.run("INSERT INTO said VALUES ('first')");
    holding.count_down();
    std::this_thread::sleep_for(std::chrono::milliseconds{50});
    write.commit();
  }};
  holding.wait();
  second.run("INSERT INTO said VALUES ('second')");
  writer.join();
  EXPECT_EQ(second.all<std::string>("SELECT line FROM said ORDER BY rowid"),
            (std::vector<std::string>{"first", "second"}));
}

TEST(Sqlite, AMarkCommitsWithoutAFlushAndLeavesTheConnectionAsItWas) {
  const auto file = test::sandbox() / "marks.db";
  Connection db{file};
  db.run_script("PRAGMA journal_mode = WAL; CREATE TABLE marks (name TEXT)");
  const auto level = [&] { return db.one<int>("PRAGMA synchronous"); };
  constexpr int normal = 1;
  constexpr int full = 2;
  ASSERT_EQ(level(), full);
  {
    const Unflushed mark{db};
    EXPECT_EQ(level(), normal);
    db.run("INSERT INTO marks VALUES ('begun')");
  }
  EXPECT_EQ(level(), full);
  {
    // Inside a transaction the level cannot change: the transaction's commit decides.
    Transaction write{db};
    const Unflushed mark{db};
    db.run("INSERT INTO marks VALUES ('joined')");
    EXPECT_EQ(level(), full);
    write.commit();
  }
  EXPECT_EQ(Connection{file}.all<std::string>("SELECT name FROM marks ORDER BY rowid"),
            (std::vector<std::string>{"begun", "joined"}));
}

}  // namespace
}  // namespace reva::db
