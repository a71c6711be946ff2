#include "storage/migrations.hpp"

#include <gmock/gmock.h>

#include "base/text.hpp"
#include "data.hpp"
#include "storage/config.hpp"
#include "storage/open.hpp"
#include "support/database.hpp"

namespace reva::storage::migrations {
namespace {

using test::count;
using test::error_of;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

class Migrations : public testing::Test {
 protected:
  void write_database_from_before_the_ledger(std::string_view more_sql = "") {
    Connection old{file};
    old.run_script("PRAGMA foreign_keys = OFF; PRAGMA synchronous = OFF");
    test::load(old, "before_the_ledger.sql");
    old.run_script(more_sql);
  }

  /// The text that opening is refused with; the file must be left byte for byte as it was.
  std::string refusal() {
    const auto before = files::read(file);
    auto text = error_of([&] { db::open(file); });
    EXPECT_TRUE(files::read(file) == before) << "changed although refused with: " << text;
    return text;
  }

  std::vector<fs::path> backups() { return test::files_in(test::sandbox() / "backups"); }

  const fs::path file = test::sandbox() / "vellacord.db";
};

// Learners' databases hold these. When this fails, undo the edit and write a new migration.
TEST_F(Migrations, ShippedOnesNeverChange) {
  const std::string_view shipped[] = {
      "f9fa76c6718158ac7908db269bc9057956eacc65bdf4f0023bae3aa6e9e25d9f",
      "5c3b905518215b6a71f1ab98ee3c9ac47730fe9fe8e0aa988e9db54c8bfc4a29",
      "0cc070049081c356dd169819a4e5d1c5d35b5b539eca8edc9acd46d33ff9e4cc",
      "5e32ffe7f90fd737b1aba002e361129717c29f9eaeea40cf3ffa15adf01fd341",
      "ef1b7749ce7cd2b365331d31280f9fab1b0bbce48a124b317739ba3508bd9928",
      "8cd848e5f3be7d11200c5161fc061907eabc34fd87c31a117fd1752d1ebc87b2",
      "8d777eedee24ea6908ca10b6cf3e1742eaf2df37fe8d17b89304e01d9de451f8",
      "4a65a29910e4c042188b51d75048a0ad928397305171053a44983ef4df7991a8",
      "6afcaf572c0ab489e1243b8e23c5c5ab5ad9d39034b85ca7ee76c2171e2d7519",
      "14920abe1295990853d626ff35da3c2d9e4431fc19f44fa7cb9c2b8053a641fa",
      "228de0ff4499c88cdf6076487bf6650ecdc684c5bd5093cb06d4b35cc3dc5ac3",
      "5c0541a3c5af5d4facd51646ca8ce90de6d9705ee51a77dcae44598760382958",
      "385fd4e398e7ed05ef49a6a096849755d75b436641bf8e65cd8cca2135669506",
      "33c4cb576063ec59afc88ce00dc887593e7ea9655be71b56ecfb145a6d7eedcf",
      "549c03b895cd683494c96ab32b31fe51c0dbdef3f3a98d55d6d9272bf20df2cd",
      "1fa6384f2506eafa06180c51b3eff683ca0dc13e6cdbf6715cb9b9e0535706bd",
      "99a1f3fc638eaf0f5a04a712a50f0d982bd0f4e1d9e05e3f2d00d174893d4f5a",
      "97adba372f9587cfa1818ebfaa2c185cc7024606c670e9e402d6742c3fa3c872",
      "26474ba8a9dc42b6856ea28d1467a98bd6fd65557067a1499e4ce60ece9b08b6",
      "f91c77c5a12cd358bca6b3c470d9c3227bffed42b4c712d6f7e28e59386f3ae4",
      "3067b8c3434f48fc51eebdd19b0332c4639241cd838df31b09f00720aa3f225c",
      "328bad4cccd9e469d96cb15d2d2019cd89ac378728027fae6f9fac92cacb6aa4",
      "183bb5bf85509b014290e47149a23397401402b4445754b04d15a7d9d4f5aab9",
  };
  ASSERT_EQ(all().size(), std::size(shipped));
  for (const auto& migration : all()) {
    EXPECT_EQ(migration.checksum(), shipped[migration.version - 1]) << migration.name;
  }
}

TEST_F(Migrations, ANewFileGetsTheNewestSchemaAndNoBackup) {
  const auto nested = test::sandbox() / "not/yet/vellacord.db";
  Connection db = db::open(nested);
  EXPECT_EQ(db.one<int>("PRAGMA user_version"), 23);
  EXPECT_EQ(db.one<std::string>("PRAGMA journal_mode"), "wal");
  EXPECT_TRUE(db.one<bool>("PRAGMA foreign_keys"));
  EXPECT_EQ(count(db, "schema_migrations WHERE backup_path IS NULL"), 23);
  EXPECT_FALSE(files::exists(nested.parent_path() / "backups"));
}

TEST_F(Migrations, ADatabaseFromBeforeTheLedgerKeepsItsRows) {
  write_database_from_before_the_ledger();
  Connection db = db::open(file);

  const std::pair<std::string_view, std::string_view> kept[] = {
      {"id, times_picked, tier, focus FROM concepts", R"([7,3,0,"system-design"])"},
      {"state, score_ema, last_assessed_date FROM mastery", R"(["practicing",0.75,null])"},
      {"id, source, generated_at FROM courses", R"([40,"codex","2025-01-06 07:00:00"])"},
      {"id, course_id FROM questions", "[9,40]"},
      {"id, course_id, classroom_session_id, draft, updated_at FROM exercise_drafts",
       R"([40,40,null,"hash(key) % n","2025-01-06 08:00:00"],)"
       R"([41,null,1,"type A = B | C","2025-02-03 07:30"])"},
      {"agent, model, session_minutes FROM classroom_programs", R"(["codex","haiku",45])"},
      {"id, source, revision, starts_json FROM classroom_schedule_slots", R"([3,"manual",1,null])"},
      {"id, slot_id FROM classroom_sessions", "[1,3],[2,3]"},
      {"id, session_id, study_session_id, correct FROM classroom_exit_attempts", "[5,1,null,1]"},
      {"key, value FROM legacy_assessment_config", R"(["quiz_round:2025-01-06","2"])"},
      {"legacy_key, length(entity_id) FROM legacy_crosswalk JOIN primary_session_ids "
       "ON session_id = entity_id AND legacy_date = legacy_key ORDER BY legacy_key",
       R"(["2025-01-05",40],["2025-01-06",40])"},
  };
  for (const auto& [query, rows] : kept) {
    const auto [columns, source] = text::split_once(query, " FROM ").value();
    const auto sql = fmt::format("SELECT json_array({}) FROM {}", columns, source);
    EXPECT_EQ(text::join(db.all<std::string>(sql), ","), rows) << query;
  }

  db.run("UPDATE courses SET source = 'deepseek'");
  EXPECT_EQ(db::get_config(db, "quiz_round:2025-01-06"), "2");
  EXPECT_EQ(error_of([&] { db::remove_config(db, "quiz_round:2025-01-06"); }),
            "sqlite error: legacy quiz settings preserve history");
}

TEST_F(Migrations, EveryAgeOfDatabaseEndsWithTheSameColumns) {
  const auto columns = [](Connection db) {
    return db.all<std::string>(
        "SELECT json_array(t.name, c.name, c.type, c.\"notnull\", c.dflt_value) "
        "FROM sqlite_schema t, pragma_table_info(t.name) c WHERE t.type = 'table' ORDER BY 1");
  };
  write_database_from_before_the_ledger();
  EXPECT_THAT(columns(db::open(file)), testing::ContainerEq(columns(test::seeded_database())));
}

TEST_F(Migrations, AnUpgradeLeavesOneBackupOfTheUntouchedDatabase) {
  write_database_from_before_the_ledger();
  db::open(file);
  Connection db = db::open(file);

  ASSERT_THAT(backups(), SizeIs(1));
  const auto backup = backups().front();
  EXPECT_THAT(backup.filename().string(),
              testing::MatchesRegex(
                  R"(vellacord\.db\.before-v23\.[0-9]{8}T[0-9]{6}\.[0-9]{9}Z-[0-9a-f]{16}\.db)"));
  EXPECT_THAT(db.all<std::string>("SELECT DISTINCT backup_path FROM schema_migrations"),
              ElementsAre(backup.string()));
  Connection copy{backup, Connection::Mode::ReadOnly};
  EXPECT_EQ(applied_count(copy), 0u);
  EXPECT_EQ(count(copy, "sessions"), 2);
}

TEST_F(Migrations, RebuiltTablesKeepTheirRowsLinksAndOrder) {
  test::database_at_version(4, file).run_script(R"sql(
    INSERT INTO assessment_attempts VALUES
      ('z-older', 'class', 'c', 'lesson', '{}', 'completed', 't', 't'),
      ('a-newer', 'class', 'c', 'lesson', '{}', 'active', 't', NULL);
    INSERT INTO assessment_rounds VALUES ('round', 'z-older', 1, 'v1', '[]', 't');
    INSERT INTO assessment_submissions VALUES ('round', 0, '{}', '{}', 't');
    INSERT INTO agent_calls
      (id, started_at, runner, model, purpose, fallback_of, status, cost_usd, metered)
    VALUES ('first', 't', 'groq-api', 'm', 'chat', NULL, 'failed', NULL, 1),
           ('second', 't', 'openai-api', 'm', 'chat', 'first', 'succeeded', 0.25, 1))sql");

  Connection db = db::open(file);
  EXPECT_THAT(db.all<std::string>("SELECT id FROM assessment_attempts ORDER BY rowid"),
              ElementsAre("z-older", "a-newer"));
  EXPECT_EQ(count(db, "assessment_submissions JOIN assessment_rounds ON id = round_id"), 1);
  EXPECT_EQ(count(db, "agent_calls WHERE fallback_of = 'first' AND cost_usd = 0.25"), 1);
  EXPECT_THROW(db.run("DELETE FROM agent_calls WHERE id = 'first'"), db::DbError);
  EXPECT_EQ(count(db, "schema_migrations WHERE backup_path IS NOT NULL"), 19);
}

TEST_F(Migrations, ALedgerThatDisagreesWithTheBuildIsRefused) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"DROP TABLE schema_migrations", "database schema version 23 has no migration ledger"},
      {"INSERT INTO schema_migrations VALUES (24, 'later', '', 't', NULL); PRAGMA user_version = "
       "24",
       "database schema v24 requires a newer Vellacord Reva build"},
      {"UPDATE schema_migrations SET checksum = 'x' || checksum WHERE version = 6",
       "migration history mismatch at v6; this build cannot safely upgrade the database"},
      {"UPDATE schema_migrations SET name = 'other' WHERE version = 2",
       "migration history mismatch at v2; this build cannot safely upgrade the database"},
      {"DELETE FROM schema_migrations WHERE version = 9",
       "migration history mismatch at v10; this build cannot safely upgrade the database"},
      {"PRAGMA user_version = 11", "schema version 11 disagrees with migration ledger v23"},
  };
  for (const auto& [damage, text] : cases) {
    files::remove(file);
    test::seeded_database(file).run_script(damage);
    EXPECT_EQ(refusal(), text);
  }
  files::write_whole(file, std::string(4096, 'x'));
  EXPECT_EQ(refusal(), "sqlite error: file is not a database");
  EXPECT_THAT(backups(), IsEmpty());
}

TEST_F(Migrations, AFailedUpgradeChangesNothingAndNamesTheBackup) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"UPDATE questions SET course_id = 41", "foreign-key violation in questions, row Some(9)"},
      {"CREATE TABLE lesson_audio (id)",
       "migration v17 (lesson_audio) failed: sqlite error: table lesson_audio already exists"},
  };
  for (const auto& [damage, text] : cases) {
    files::remove(file);
    files::remove(test::sandbox() / "backups");
    write_database_from_before_the_ledger(damage);
    const auto refused = refusal();
    ASSERT_THAT(backups(), SizeIs(1));
    EXPECT_EQ(refused, fmt::format("{}. Pre-upgrade backup: {}", text, backups().front().string()));
  }

  Connection db{file};
  EXPECT_THROW(migrate(db, file), Refusal);
  EXPECT_TRUE(db.one<bool>("PRAGMA foreign_keys"));
}

// A new file is checked once, after its last migration, and refused whole as an upgrade is.
TEST_F(Migrations, ANewFileWhoseMigrationsBreakALinkIsRefused) {
  const auto run = [](std::string_view sql) {
    return [sql](Connection& db) { db.run_script(sql); };
  };
  const Migration broken[] = {
      {1, "parents", {}, run("CREATE TABLE parents (id INTEGER PRIMARY KEY)")},
      {2,
       "children",
       {},
       run("CREATE TABLE children (parent INTEGER REFERENCES parents(id));"
           "INSERT INTO children VALUES (7)")},
      {3, "more", {}, run("CREATE TABLE more (id)")},
  };
  Connection db{file};
  EXPECT_EQ(error_of([&] { migrate(db, file, broken); }),
            "foreign-key violation in children, row Some(1)");
  EXPECT_EQ(count(db, "sqlite_schema"), 0);
  EXPECT_TRUE(db.one<bool>("PRAGMA foreign_keys"));
  EXPECT_THAT(backups(), IsEmpty());
}

TEST_F(Migrations, NothingIsUpgradedWithoutABackup) {
  write_database_from_before_the_ledger();
  files::write_whole(test::sandbox() / "backups", "a file where the folder belongs");
  EXPECT_THAT(refusal(), testing::StartsWith("filesystem error: "));
}

}  // namespace
}  // namespace reva::storage::migrations
