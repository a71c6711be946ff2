/*
 * Checks that days recorded in the old daily tables become study sessions without loss. Each day
 * is inspected first: finished and skipped ones are imported with their lesson, checkpoint and
 * result, an open one waits, and a doubtful one is held back with its reasons. A run can be
 * repeated, because the crosswalk remembers which days have been moved. Faults in the database as
 * a whole, or a failure half way, must leave the study tables as they were. The tests start from a
 * schema 5 database filled by a script, brought up to date before the import.
 */
#include "legacy/import.hpp"

#include <gmock/gmock.h>

#include "base/crypto.hpp"
#include "base/lists.hpp"
#include "domain/sessions/leases.hpp"
#include "storage/migrations.hpp"
#include "support/database.hpp"
#include "support/sandbox.hpp"
#include "support/timetable.hpp"

namespace reva::storage::primary_import {
namespace {

namespace sessions = domain::sessions;
using enum RecoveryReason;
using test::count;
using test::error_of;
using testing::ElementsAre;
using testing::IsEmpty;

Connection old_database() {
  Connection db = test::database_at_version(5);
  db.run_script(files::read(test::source_folder() / "tests/legacy/daily_routine.sql"));
  return db;
}

/// Every row of these tables, as text.
std::string contents(Connection& db, std::initializer_list<const char*> tables) {
  std::string text;
  for (const char* table : tables) {
    // The rows come in whatever order SQLite reads them, so two texts are comparable when the
    // tables were filled the same way.
    for (auto rows = db.prepare(fmt::format("SELECT * FROM {}", table)); rows.step();) {
      for (int column = 0; column < rows.row().column_count(); ++column) {
        text.append(rows.row().bytes(column)).append("|");
      }
    }
  }
  return text;
}

std::string study_store(Connection& db) {
  return contents(db, {"study_sessions", "study_checkpoints", "study_preparation_jobs",
                       "lesson_versions", "study_results", "course_snapshots", "legacy_crosswalk"});
}

TEST(LegacyStartUp, AnOldDatabaseIsImportedOnceAndOnlyRead) {
  const auto old_tables = {"sessions", "courses", "exit_questions", "assessment_work"};
  // The lambda's end closes this connection before the desk starts on the database.
  const auto original = [&] {
    Connection old = old_database();
    return contents(old, old_tables);
  }();
  test::Desk desk;
  Connection db{test::Desk::database_file()};
  EXPECT_THAT(
      db.all<std::string>("SELECT request_key || ' ' || status FROM study_sessions ORDER BY 1"),
      ElementsAre("legacy-primary:2024-05-01 completed", "legacy-primary:2024-05-02 completed",
                  "legacy-primary:2024-05-03 skipped"));

  const auto imported = study_store(db);
  // A second start finds the days already imported and must not add, renumber or restamp anything.
  desk.restart();
  EXPECT_EQ(study_store(db), imported);
  EXPECT_EQ(contents(db, old_tables), original);
}

class LegacyImport : public testing::Test {
 protected:
  // Members are built before this body runs, so the old database is complete by the time it is
  // migrated. Migrating does not import: each test decides when that happens.
  LegacyImport() { migrations::migrate(db, test::Desk::database_file()); }

  ImportSummary run() { return apply(db, now); }

  std::string identity(const char* date) {
    return db.one<std::string>("SELECT session_id FROM primary_session_ids WHERE legacy_date = ?1",
                               date);
  }

  Connection db = old_database();
  const Instant now = test::utc("2026-03-02T09:00");
};

TEST_F(LegacyImport, TheAmbiguousDayIsHeldBackWholeUntilItsDataAllows) {
  const ImportSummary first = run();
  EXPECT_THAT(lists::map(first.imported, &ImportedSession::service_date),
              ElementsAre("2024-05-01", "2024-05-02", "2024-05-03"));
  // The open day is counted apart from the retained ones, as nothing is wrong with it.
  EXPECT_EQ(first.open, 1);
  ASSERT_EQ(first.retained.size(), 1);
  EXPECT_EQ(first.retained[0].service_date, "2024-05-04");
  EXPECT_THAT(first.retained[0].reasons, ElementsAre(AmbiguousCourse));
  // Three rows in each, one for each imported day, show that the held day left no partial record.
  // The last entry carries its own WHERE clause to count the crosswalk's session rows alone.
  for (const char* table :
       {"study_sessions", "study_checkpoints", "study_preparation_jobs", "study_results",
        "legacy_crosswalk WHERE entity_kind = 'study_session'"}) {
    EXPECT_EQ(count(db, table), 3) << table;
  }

  const ImportSummary second = run();
  EXPECT_THAT(second.imported, IsEmpty());
  EXPECT_EQ(second.already_imported, 3);
  EXPECT_EQ(second.retained.size(), 1);

  // With the second course gone, one candidate is left for the held day, and the next run takes it
  // without being told to.
  db.run("DELETE FROM courses WHERE id = 2");
  const auto mended = sessions::lesson(db, run().imported.at(0).session_id).value();
  EXPECT_EQ(mended.content.body["markdown"], "# Another lesson");
}

TEST_F(LegacyImport, AFinishedLessonReadsLikeAnyOtherSession) {
  run();
  const auto session = sessions::get(db, identity("2024-05-01"));
  EXPECT_EQ(session.revision, 5);
  EXPECT_EQ(session.created_at, "2024-05-01T07:00:00");
  EXPECT_EQ(session.finished_at, "2024-05-01T07:40:00");
  EXPECT_EQ(session.context.course.course_id, "system-design");
  EXPECT_EQ(session.context.focus_policy, domain::enrollment::FocusPolicy::Focused);
  EXPECT_EQ(session.context.selection["slug"], "cap-theorem");

  // The lesson's id is derived from the session's id and not drawn at random, so the same session
  // leads to the same lesson id.
  const auto lesson = sessions::lesson(db, session.id).value();
  EXPECT_EQ(lesson.id,
            "lesson-" + crypto::sha256_hex("legacy-primary:" + session.id).substr(0, 32));
  // The whole text is compared, so that a field lost or renamed shows. Missing details become null
  // or an empty string, the old generation time is kept as it was written, and the import time is
  // the fixture's clock.
  EXPECT_EQ(
      json::write(lesson.content),
      R"({"title":"CAP theorem","body":{"concept_id":1,"exercise":{"deliverable":null,)"
      R"("hints":[],"instructions":"Cut one link.","starter_code":null,)"
      R"("title":"Split a cluster"},"exit_checks":[{"choices":["C","A"],)"
      R"("correct_answer":"A","explanation":"","id":1,"learning_objective":"",)"
      R"("prompt":"What gives way?","section":""}],"kind":"legacy_lesson",)"
      R"("markdown":"# Partitions","resources":[{"title":"Notes"}]},"provenance":{)"
      R"("generated_at":"2024-04-30T22:00:00","imported_at":"2026-03-02T09:00:00.000Z",)"
      R"("kind":"legacy_primary","legacy_course_id":1,"model":"unknown","source":"claude"}})");
  EXPECT_EQ(json::write(sessions::result(db, session.id).value().outcome),
            R"({"kind":"completed","legacy":{"assessment_attempt_ids":[],"quiz_score":1.0,)"
            R"("reading_seconds":900,"session_type":"lesson","step":"done"}})");
}

TEST_F(LegacyImport, AQuizDayKeepsItsAttemptAndASkippedDayItsPlace) {
  run();
  const auto quiz = sessions::get(db, identity("2024-05-02"));
  EXPECT_EQ(quiz.context.kind, sessions::SessionKind::Retrieval);
  // A quiz day had no lesson to carry over, so its record is made from the date, the score and the
  // id of its attempt.
  const auto record = sessions::lesson(db, quiz.id).value().content;
  EXPECT_EQ(record.title, "Retrieval checkpoint · 2024-05-02");
  EXPECT_EQ(json::write(record.body),
            R"({"assessment_attempt_ids":["quiz"],"kind":"legacy_retrieval","quiz_score":0.5})");

  // A skipped day has no lesson version, but its checkpoint still holds the old step and the 30
  // seconds read.
  const auto skipped = sessions::get(db, identity("2024-05-03"));
  EXPECT_EQ(skipped.lesson_version_id, std::nullopt);
  EXPECT_EQ(json::write(skipped.checkpoint.body),
            R"({"stage":"learn","reading":{"anchor":null,"offset":0},)"
            R"("work":{"legacy_step":"course","reading_seconds":30}})");
}

TEST_F(LegacyImport, EachKindOfDamageHasItsReason) {
  // Each case gives the damage, the place of the day to look at, and the exact reasons in order.
  // Days count from 0 for the first of May; place 5 is a row the case itself adds. Step names are
  // case-sensitive, as "Done" is refused where "done" is known. An empty focus is a fault on the
  // skipped day only when the start time is gone too.
  const std::tuple<const char*, std::size_t, std::vector<RecoveryReason>> cases[] = {
      {"UPDATE sessions SET current_step = 'Done'", 0, {UnexpectedStep}},
      {"UPDATE sessions SET session_type = x'6c6573736f6e'", 0, {UnexpectedSessionType}},
      {"UPDATE sessions SET reading_seconds = 30.5", 0, {BadReadingSeconds}},
      {"UPDATE sessions SET completed_at = ''", 0, {MissingCompletionTime}},
      {"UPDATE sessions SET focus = 'javascript'", 0, {FocusMismatch, AmbiguousCourse}},
      {"UPDATE sessions SET focus = '', started_at = NULL", 2, {UnresolvedSubject}},
      {"UPDATE sessions SET focus = ''", 2, {}},
      {"UPDATE courses SET resources_json = '{}'", 0, {UnreadableResources}},
      {"UPDATE assessment_work SET responses_json = replace(responses_json, '4', '5')",
       1,
       {UnreadableAssessment}},
      {"INSERT INTO assessment_rounds VALUES ('no work', 'quiz', 2, 'v1', '[]', '')",
       1,
       {UnreadableAssessment}},
      {"INSERT INTO assessment_attempts "
       "VALUES ('no round', 'legacy_primary', '2024-05-01', 'retrieval', '{}', 'active', '', NULL)",
       0,
       {UnreadableAssessment}},
      {R"(INSERT INTO legacy_assessment_config VALUES ('quiz_result:2024-05-01', '{"items": []}'))",
       0,
       {UnreadableAssessment}},
      {"INSERT INTO sessions (date, focus) VALUES ('May', 'javascript')",
       5,
       {UnreadableServiceDate}}};
  for (const auto& [damage, day, reasons] : cases) {
    // Never committed, so the damage is rolled back at the end of each turn and cases do not add
    // up.
    const Transaction undone{db};
    db.run(damage);
    EXPECT_EQ(inspect(LegacyTables{db}).at(day).reasons, reasons) << damage;
  }

  // This damage stays, and goes through the import itself instead of the inspection. The second of
  // May comes before the ambiguous fourth, so it is the first one retained.
  db.run("UPDATE sessions SET focus = 'cobol' WHERE date = '2024-05-02'");
  EXPECT_THAT(run().retained.at(0).reasons, ElementsAre(MissingCourseSnapshot));
}

TEST_F(LegacyImport, ARunThatFailsLeavesNoDayBehind) {
  const auto before = study_store(db);
  // The trigger strikes at the skipped third of May. The two finished days before it must vanish
  // with it, which holds only if the run is a single transaction.
  db.run_script(R"sql(
      CREATE TEMP TRIGGER full_disk BEFORE INSERT ON study_results WHEN NEW.disposition = 'skipped'
      BEGIN SELECT RAISE(ABORT, 'disk full'); END)sql");
  EXPECT_EQ(error_of([&] { run(); }), "sqlite error: disk full");
  EXPECT_EQ(study_store(db), before);
}

TEST_F(LegacyImport, NoDayIsMovedIntoADamagedDatabase) {
  // Foreign keys are switched off to let in a row that points at no concept. The import never
  // fills this table, yet a violation there is enough to stop it.
  db.run_script("PRAGMA foreign_keys = OFF; INSERT INTO mastery (concept_id) VALUES (-1)");
  EXPECT_THAT(error_of([&] { run(); }), testing::StartsWith("foreign-key violation in mastery"));
  EXPECT_EQ(count(db, "study_sessions"), 0);
}

TEST_F(LegacyImport, IdentitiesThatAreNotWholeStopTheRun) {
  // The faults pile up, which also fixes the order of the checks: a wrong schema version is
  // reported ahead of a bad session identity, and that ahead of an orphaned crosswalk row.
  db.run(
      "INSERT INTO legacy_crosswalk VALUES ('sessions', '2020-01-01', 'primary_session', 'x', '')");
  EXPECT_EQ(error_of([&] { run(); }), "A primary identity or crosswalk has no original session.");
  db.run("UPDATE legacy_crosswalk SET entity_id = 'other' WHERE legacy_key = '2024-05-05'");
  EXPECT_EQ(error_of([&] { run(); }), "Session 2024-05-05 has an inconsistent identity crosswalk.");
  db.run("PRAGMA user_version = 6");
  EXPECT_THAT(error_of([&] { run(); }),
              testing::StartsWith("Primary import requires schema v7 to"));
  EXPECT_EQ(count(db, "study_sessions"), 0);
}

TEST_F(LegacyImport, TheLearnersActiveSessionIsActiveAfterwards) {
  // Starting the desk once already imports the first three days, so the run below has just one
  // left to take.
  ASSERT_EQ(test::Desk{}.quit(), 0);
  const auto ready = test::ready_session(db, test::lesson_request(db, "german", "today"), now);
  sessions::activate_inner(db, ready.id, ready.revision, now, true);
  // The fifth of May was the open day. Finished now, it can be imported, and it must not take the
  // place of the session activated above.
  db.run("UPDATE sessions SET status = 'completed', completed_at = date WHERE date = '2024-05-05'");

  EXPECT_EQ(run().imported.size(), 1);
  EXPECT_EQ(sessions::active_session_id(db), ready.id);
}

}  // namespace
}  // namespace reva::storage::primary_import
