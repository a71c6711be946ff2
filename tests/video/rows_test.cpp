/*
 * Checks how a stage's start and end are written to the lesson_video table. begin_row compares a
 * take's row with the job's spec, marks the row running and returns the spec with its caps
 * narrowed; end_row adds what the stage spent and turns its outcome into a status. Both get the
 * path of the database, while the tests prepare and read the rows through the fixture's
 * connection. The last test covers overage_ahead, which judges from recorded agent calls whether a
 * plan's limit is reached.
 */
#include "video/jobs/rows.hpp"

#include <barrier>
#include <thread>

#include <gmock/gmock.h>

#include "support/database.hpp"
#include "support/sandbox.hpp"

namespace reva::video::jobs {
namespace {

using namespace testing;
using agents::RunnerId;
using agents::StopKind;
using agents::job::Done;
using agents::job::Stopped;

class Rows : public test::WithDatabase {
 protected:
  // Takes given the same video count against one another's spending, as t1 and t2 do in the first
  // test. A paused or cancelled take gets the stop kind "cap", so a test can see whether a start
  // clears it.
  void take(std::string id, std::string video, std::string runner, std::string status,
            std::optional<double> cap_usd, std::optional<double> spent_usd,
            std::optional<std::int64_t> cap_tokens = std::nullopt, int take_no = 1) {
    // The placeholders are numbered because the stage, bound last as ?10, stands before the caps
    // in the column list.
    db.run(
        "INSERT INTO lesson_video (id, video_id, take_no, session_id, runner, tier, status, "
        "stop_kind, stage, cap_usd, spent_usd, cap_tokens, created_at, updated_at) VALUES "
        "(?1, ?2, ?3, 'study-1', ?4, 'template', ?5, ?6, ?10, ?7, ?8, ?9, 'now', 'now')",
        id, video, take_no, runner, status,
        status == "paused" || status == "cancelled" ? std::optional<std::string>{"cap"}
                                                    : std::nullopt,
        cap_usd, spent_usd, cap_tokens, std::string{status == "done" ? "final" : "plan"});
  }
  // The $1 cap is the stage's own wish; a row with less left has to lower it.
  agents::job::JobSpec spec(RunnerId runner = RunnerId::ClaudeCli) const {
    agents::job::JobSpec made;
    made.runner = runner;
    made.owner = "session:study-1";
    made.usd_cap = 1.0;
    return made;
  }
  // The columns are pasted in as one SQL expression, so callers join several with ||. One NULL
  // would make the whole result NULL, which is why nullable columns are tested with IS NULL.
  std::string row(std::string_view id, std::string_view columns) {
    return db.one<std::string>(fmt::format("SELECT {} FROM lesson_video WHERE id=?1", columns), id);
  }
  const fs::path database = test::Desk::database_file();
};

TEST_F(Rows, NarrowTheCapToWhatTheVideoHasLeft) {
  take("t1", "v1", "claude-cli", "done", 2.0, 1.5);
  take("t2", "v1", "claude-cli", "paused", 2.0, std::nullopt, std::nullopt, 2);
  // The earlier take of v1 spent 1.5 of the 2.0 cap, so 0.5 is left for this one, less than the
  // 1.0 the spec asks for.
  const auto narrowed = begin_row(database, "t2", spec());
  EXPECT_DOUBLE_EQ(*narrowed.usd_cap, 0.5);
  EXPECT_EQ(row("t2", "status || '|' || (stop_kind IS NULL)"), "running|1");
  EXPECT_EQ(test::error_of([&] { begin_row(database, "t1", spec()); }),
            "provider API error: This video has ended; a new take makes it again.");
}

TEST_F(Rows, RefuseAStageThatMayNotRunForThisTake) {
  take("t1", "v1", "codex-cli", "draft", std::nullopt, std::nullopt, 1000000);
  take("t2", "v2", "claude-cli", "draft", std::nullopt, std::nullopt);
  EXPECT_THAT(
      test::error_of([&] { begin_row(database, "t1", spec()); }),
      HasSubstr("This video is made on another runner, and a stage never moves to another."));
  EXPECT_THAT(test::error_of([&] { begin_row(database, "t2", spec()); }),
              HasSubstr("This video has no cap, so no stage of it starts."));
  auto extra = spec(RunnerId::CodexCli);
  extra.extra_usage = true;
  EXPECT_THAT(test::error_of([&] { begin_row(database, "t1", extra); }),
              HasSubstr("This video isn't allowed to use extra usage"));
  // The refusals above left t1 as it was, so it still starts on its own runner. The spec sets no
  // token cap; the million comes from the row.
  const auto codex = begin_row(database, "t1", spec(RunnerId::CodexCli));
  EXPECT_EQ(codex.token_cap, 1000000u);
  EXPECT_THAT(test::error_of([&] { begin_row(database, "missing", spec()); }),
              HasSubstr("This video job no longer exists."));
}

TEST_F(Rows, AStageStartsOnlyTheTakeAsItWasReadAndNeverUndoesADiscard) {
  take("t1", "v1", "claude-cli", "paused", 5.0, std::nullopt);
  const auto starting = database;
  for (int round = 0; round < 400; ++round) {
    db.run("UPDATE lesson_video SET status='paused',stop_kind='cap' WHERE id='t1'");
    std::barrier both{2};
    std::jthread stage{[&] {
      both.arrive_and_wait();
      // Either ending is fine here: the start may succeed or be refused, depending on which side
      // came first.
      test::error_of([&] { begin_row(starting, "t1", spec()); });
    }};
    // The delay grows by 10 microseconds a round, from 0 to 3.99 ms.
    both.arrive_and_wait();
    // The discard lands at another moment of the stage's start in each round.
    std::this_thread::sleep_for(std::chrono::microseconds{round * 10});
    // This update has no condition on the old status, so the row can end up other than cancelled
    // only if the start writes over it afterwards.
    db.run("UPDATE lesson_video SET status='cancelled',stop_kind='learner' WHERE id='t1'");
    stage.join();
    ASSERT_EQ(row("t1", "status"), "cancelled") << "round " << round;
  }
}

TEST_F(Rows, AnUnknownSpendPausesTheTakeForReview) {
  take("t1", "v1", "claude-cli", "running", 2.0, std::nullopt);
  // Tokens are counted but no cost is given. The take then pauses instead of running on, and its
  // spend stays NULL rather than becoming 0.
  agents::Usage unpriced{.input_tokens = 10, .output_tokens = 5};
  end_row(database, "t1", spec(), agents::job::StageRun{.outcome = Done{unpriced, {}, "x", {}}});
  EXPECT_EQ(
      row("t1", "status || '|' || stop_kind || '|' || stop_detail || '|' || (spent_usd IS NULL)"),
      "paused|cap|What this stage spent is unknown, so the video's cap can't be checked. "
      "Review its spend before going on.|1");
  EXPECT_EQ(
      test::error_of([&] { record_start(database, "t1", 42, "now"); }),
      "provider API error: agent activity could not be saved: the video job is no longer running");
}

TEST_F(Rows, AddWhatAStageSpentAndTurnItsEndingIntoTheTakesState) {
  take("t1", "v1", "claude-cli", "running", 2.0, std::nullopt);
  // A stage that is done leaves the take running, ready for its next stage, and the missing
  // earlier spend counts as 0.
  end_row(database, "t1", spec(),
          agents::job::StageRun{.outcome = Done{{.cost_usd = 0.25}, {}, "x", {}}});
  EXPECT_EQ(row("t1", "status || '|' || spent_usd"), "running|0.25");
  end_row(
      database, "t1", spec(),
      agents::job::StageRun{
          .outcome = Stopped{{}, {.cost_usd = 0.5}, "You stopped this stage.", StopKind::Learner}});
  // 0.25 from the first stage and 0.5 from the stopped one: a stopped stage's cost is added too.
  EXPECT_EQ(row("t1", "status || '|' || stop_kind || '|' || spent_usd"), "cancelled|learner|0.75");
  take("t2", "v2", "claude-cli", "running", 2.0, std::nullopt);
  end_row(database, "t2", spec(), GenError::io("disk full"));
  EXPECT_EQ(row("t2", "status || '|' || stop_kind || '|' || stop_detail"),
            "failed|error|io error: disk full");
}

TEST_F(Rows, ExtraUsageAheadRefusesAVideoThatDidNotOptIn) {
  const auto now = time::now();
  db.run(
      "INSERT INTO agent_calls (id, started_at, runner, model, purpose, status, metered, "
      "rate_limit_json) VALUES ('call-1', '2026-01-01T00:00:00Z', 'claude-cli', 'm', 'video.plan', "
      "'succeeded', 0, ?1)",
      fmt::format(
          R"({{"rate_limit_info":{{"status":"rejected","overageStatus":"allowed","resetsAt":{}}}}})",
          time::epoch_seconds(now) + 3600));
  EXPECT_THAT(overage_ahead(db, RunnerId::ClaudeCli, now),
              Optional(StartsWith("Your Claude plan's limit is reached until ")));
  // The limit resets 3600 s after now, so two hours on it no longer counts.
  EXPECT_EQ(overage_ahead(db, RunnerId::ClaudeCli, now + std::chrono::hours{2}), std::nullopt);
  EXPECT_EQ(overage_ahead(db, RunnerId::CodexCli, now), std::nullopt);
}

}  // namespace
}  // namespace reva::video::jobs
