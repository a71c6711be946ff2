#include <gmock/gmock.h>

#include "base/text.hpp"
#include "data.hpp"
#include "support/database.hpp"

namespace reva::db {
namespace {

using testing::HasSubstr;

constexpr std::string_view accepted = "(nothing thrown)";

class Schema : public test::WithDatabase {
 protected:
  Schema() { test::load(db, "history.sql"); }

  /// What comes of a change, which is then undone.
  std::string attempt(std::string_view sql) {
    const Transaction undone{db};
    return test::error_of([&] { db.run_script(sql); });
  }
};

TEST_F(Schema, HistoryCanBeNeitherRewrittenNorDeleted) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"UPDATE course_snapshots SET version = 'v2'",
       "course snapshots are immutable; create a new version"},
      {"DELETE FROM course_snapshots", "course snapshots preserve historical curriculum"},
      {"UPDATE path_revisions SET plan_json = '[]'",
       "accepted paths are immutable; create a new revision"},
      {"DELETE FROM path_revisions", "path revisions preserve learning history"},
      {"INSERT INTO config VALUES ('pending_answers:x', '')",
       "quiz writes must use the shared assessment runtime"},
      {"UPDATE config SET key = 'quiz_result:x'", "legacy quiz settings are read-only"},
      {"UPDATE legacy_assessment_config SET value = ''",
       "legacy assessment snapshots are immutable"},
      {"DELETE FROM legacy_assessment_config", "legacy assessment snapshots are retained"},
      {"UPDATE assessment_rounds SET items_json = '[1]'", "assessment rounds are immutable"},
      {"DELETE FROM assessment_rounds", "assessment rounds preserve submitted and saved work"},
      {"UPDATE assessment_submissions SET result_json = '1'",
       "assessment submissions are immutable"},
      {"DELETE FROM assessment_submissions", "assessment submissions preserve evidence"},
      {"UPDATE assessment_attempts SET purpose = purpose WHERE id = 'open'",
       "assessment ownership and context are immutable"},
      {"UPDATE assessment_attempts SET status = 'active', finished_at = NULL WHERE id = 'ended'",
       "terminal assessment attempts are immutable"},
      {"UPDATE assessment_work SET revision = 1 WHERE round_id = 'ended'",
       "submitted answers are immutable"},
      {"DELETE FROM assessment_work", "assessment work is retained"},
      {"INSERT INTO assessment_attempts "
       "VALUES ('a', 'study_session', 'routine', 'exit_check', '{}', 'active', 't', NULL)",
       "assessment requires an available study session"},
      {"UPDATE study_sessions SET context_json = json_set(context_json, '$.tutor.model', 'x') "
       "WHERE id = 'current'",
       "session ownership and preparation context are immutable"},
      {"UPDATE study_sessions SET request_key = request_key WHERE id = 'routine'",
       "session ownership and preparation context are immutable"},
      {"UPDATE study_sessions SET updated_at = 'u' WHERE id = 'done'",
       "terminal sessions are immutable"},
      {"UPDATE study_sessions SET lesson_version_id = lesson_version_id WHERE id = 'current'",
       "a prepared lesson can only be bound once"},
      {"UPDATE study_sessions SET status = 'active', lesson_version_id = 'lesson-routine' "
       "WHERE id = 'routine'",
       "a prepared lesson can only be bound once"},
      {"DELETE FROM study_sessions", "study sessions preserve saved work and history"},
      {"UPDATE lesson_versions SET content_json = '1'", "lesson versions are immutable"},
      {"DELETE FROM lesson_versions", "lesson versions preserve original content"},
      {"UPDATE study_preparation_jobs SET session_id = 'done' WHERE status = 'failed'",
       "preparation requests belong to their original session"},
      {"UPDATE study_preparation_jobs SET status = 'queued' WHERE status = 'ready'",
       "finished preparation jobs cannot be reopened"},
      {"UPDATE study_checkpoints SET revision = 1 WHERE session_id = 'done'",
       "terminal session work is immutable"},
      {"UPDATE study_checkpoints SET session_id = session_id WHERE session_id = 'current'",
       "saved work cannot change owner"},
      {"DELETE FROM study_checkpoints", "saved session work is retained"},
      {"UPDATE study_results SET outcome_json = '1'", "session results are immutable"},
      {"DELETE FROM study_results", "session results preserve submitted evidence"},
      {"UPDATE primary_session_ids SET session_id = 'x'",
       "primary session identities cannot change"},
      {"DELETE FROM primary_session_ids", "primary session identities preserve saved ownership"},
      {"UPDATE schedule_occurrences SET local_date = '2025-03-03' WHERE id = 'missed'",
       "appointment identity and service date are immutable"},
      {"UPDATE schedule_occurrences SET disposition = 'skipped' WHERE id = 'kept'",
       "a finished appointment is consumed exactly once"},
  };
  for (const auto& [sql, message] : cases) {
    EXPECT_EQ(attempt(sql), fmt::format("sqlite error: {}", message)) << sql;
  }
}

TEST_F(Schema, ImpossibleStatesAreRefusedAndOrdinaryWorkIsNot) {
  const std::string bind = "UPDATE study_sessions SET status = 'ready', lesson_version_id = ";
  const std::string routine = " WHERE id = 'routine';";
  const std::pair<std::string, std::string_view> cases[] = {
      {"UPDATE enrollment_drafts SET status = 'draft', accepted_class_id = NULL", "UNIQUE"},
      {"UPDATE enrollment_drafts SET status = 'cancelled' WHERE id = 'accepted'", "CHECK"},
      {"UPDATE enrollment_drafts SET course_id = 'german' WHERE id = 'open'", "FOREIGN KEY"},
      {"UPDATE assessment_work SET responses_json = '[]' WHERE round_id = 'open'", "CHECK"},
      {"UPDATE assessment_work SET revision = 1 WHERE round_id = 'open'", accepted},
      {"UPDATE assessment_attempts SET finished_at = 't' WHERE id = 'open'", "CHECK"},
      {"INSERT INTO assessment_attempts "
       "VALUES ('a', 'study_session', 'current', 'lesson', '{}', 'active', 't', NULL)",
       "UNIQUE"},
      {"UPDATE study_sessions SET status = 'ready'" + routine, "CHECK"},
      // A lesson not yet written follows its class's tutor.
      {"UPDATE study_sessions SET context_json = json_set(context_json, '$.tutor.model', 'x')" +
           routine,
       accepted},
      {bind + "'lesson-done'" + routine, "FOREIGN KEY"},
      {bind + "'lesson-routine'" + routine, accepted},
      {bind + "'lesson-routine'" + routine + "UPDATE study_sessions SET status = 'active'" +
           routine,
       "one_foreground_study_session"},
      {"UPDATE study_preparation_jobs SET status = 'queued' WHERE status = 'failed'", accepted},
      {"UPDATE study_preparation_jobs SET error = NULL WHERE status = 'failed'", "CHECK"},
      {"UPDATE study_preparation_jobs SET lease_token = 'l' WHERE status = 'failed'", "CHECK"},
      {"UPDATE classroom_exit_attempts SET study_session_id = NULL", "CHECK"},
      {"UPDATE classroom_programs SET model = hex(zeroblob(80))", accepted},
      {"UPDATE classroom_programs SET model = hex(zeroblob(80)) || 'x'", "CHECK"},
      {"UPDATE schedule_occurrences SET disposition = 'started' WHERE id = 'missed'", accepted},
      {"UPDATE schedule_occurrences SET disposition = 'due' WHERE id = 'missed'", "CHECK"},
      {"DELETE FROM classroom_schedule_slots", accepted},
      {"UPDATE agent_calls SET model_usage_json = '{'", "CHECK"},
      {"UPDATE lesson_video SET status = 'running', stop_kind = NULL", "UNIQUE"},
      {"UPDATE lesson_video SET status = 'done' WHERE id = 'second'", "CHECK"},
      {"UPDATE lesson_video SET stop_kind = NULL", "CHECK"},
      {"UPDATE lesson_video SET pgid = 9 WHERE id = 'second'", "CHECK"},
      {"UPDATE lesson_video SET pgid = 9, process_started_at = 't' WHERE id = 'first'", "CHECK"},
      {"UPDATE lesson_video SET project_dir = 'video/take-1', cap_used_percent = 100", accepted},
      {"UPDATE lesson_video SET project_dir = 'video/../..'", "CHECK"},
      {"UPDATE lesson_video SET project_dir = '/video'", "CHECK"},
      {"UPDATE lesson_video SET project_dir = '\\video'", "CHECK"},
  };
  for (const auto& [sql, outcome] : cases) EXPECT_THAT(attempt(sql), HasSubstr(outcome)) << sql;
}

TEST_F(Schema, ASessionMovesOnlyAlongItsLifecycle) {
  const auto statuses = text::words("planned preparing ready active paused completed skipped");
  std::vector<std::string> moves;
  for (const auto from : statuses) {
    for (const auto to : statuses) {
      // The row is made up in place, with only the triggers left to judge the move.
      const auto outcome = attempt(fmt::format(R"sql(
        PRAGMA ignore_check_constraints = ON;
        UPDATE study_sessions SET status = 'paused' WHERE id = 'current';
        INSERT INTO study_sessions VALUES ('s', 's', '', 'class', 'other', NULL, hex(zeroblob(32)),
                                           NULL, '[]', '{}', NULL, 1, 't', 't', NULL);
        UPDATE study_sessions SET status = '{}' WHERE id = 's')sql",
                                               from, to));
      if (outcome == accepted && from != to) moves.push_back(fmt::format("{}>{}", from, to));
    }
  }
  EXPECT_EQ(text::join(moves, " "),
            "planned>preparing planned>skipped preparing>ready preparing>skipped ready>active "
            "ready>skipped active>paused active>completed active>skipped paused>active "
            "paused>skipped");
}

TEST_F(Schema, AClassMustHaveItsOwnPathByTheTimeItCommits) {
  Transaction write{db};
  db.run("UPDATE classes SET active_path_revision_id = 'nowhere'");
  EXPECT_THAT(test::error_of([&] { write.commit(); }), HasSubstr("FOREIGN KEY"));
}

}  // namespace
}  // namespace reva::db
