#include "storage/execution_log.hpp"

#include <map>
#include <thread>

#include <gmock/gmock.h>

#include "base/lists.hpp"
#include "data.hpp"
#include "storage/log_forwarder.hpp"
#include "support/database.hpp"
#include "support/events.hpp"

namespace reva::execution_log {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

const Instant noon = Date{std::chrono::year{2026} / 3 / 1} + 12h;

std::vector<std::string> texts(const std::vector<LogLine>& stored) {
  return lists::map(stored, &LogLine::line);
}

TEST(Feed, ALineBelongsToTheRunThatIsOpenWhenItIsSaid) {
  std::vector<std::string> heard;
  const Feed feed{[&](Reported said) {
    heard.push_back(fmt::format("{}|{}", said.run ? said.run->run_id : "", said.line));
  }};
  const Feed copy = feed;
  {
    std::optional first = feed.begin("draft:a", "a");
    copy.say_output("fetched \r", "  ");
    copy.say_output(" \t");
    const auto second = copy.begin("bank:b", "b");
    feed.say("broken \xff");
    first.reset();
    feed.say("after, through http://learner:S3cretPass@proxy:3128");
  }
  EXPECT_THAT(heard, ElementsAre("draft:a|  fetched", "bank:b|broken \uFFFD",
                                 "|after, through http://learner:***@proxy:3128"));
  Feed{}.say("to nobody");
}

TEST(Forwarder, EmitsAndStoresLinesAndDropsTheOldestWhenItFallsBehind) {
  db::Database database{test::seeded_database()};
  test::RecordedEvents events;
  Forwarder forwarder;
  const Feed feed{[&](Reported line) { forwarder.accept(std::move(line)); }};
  const auto run = feed.begin("draft:a", "a");
  for (int number = 1; number <= 260; ++number) feed.say(std::to_string(number));
  {
    const std::jthread task{[&](std::stop_token stop) { forwarder.run(stop, events, database); }};
    ASSERT_TRUE(test::eventually([&] { return !events.payloads("gen:log").empty(); }));
    feed.say("said just before quitting");
  }

  const auto stored = texts(lines(database.lock(), "draft:a"));
  ASSERT_EQ(stored.size(), 257u);
  EXPECT_EQ(stored.front(), "5");
  EXPECT_EQ(stored.back(), "said just before quitting");
  EXPECT_EQ(json::write(events.payloads("gen:log")), json::write(stored));
}

using StoredLog = test::WithDatabase;

TEST_F(StoredLog, ARunKeepsItsNewestLinesAndLeavesOthersAlone) {
  append(db, std::nullopt, "no run", noon);
  append(db, execution_log::Run{"other", "desk"}, "other run", noon);
  db.run(R"sql(
    WITH RECURSIVE numbers (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM numbers WHERE n < 4000)
    INSERT INTO execution_log_lines (at, run_id, course_id, line)
    SELECT 't', 'long', 'desk', n FROM numbers)sql");
  append(db, execution_log::Run{"long", "desk"}, "last", noon);

  const auto kept = texts(lines(db, "long"));
  ASSERT_EQ(kept.size(), 4000u);
  EXPECT_EQ(kept.front(), "2");
  EXPECT_THAT(texts(recent(db, 2)), ElementsAre("4000", "last"));
  EXPECT_EQ(recent(db, 9000).size(), 4002u);
}

TEST_F(StoredLog, LinesAreKeptForThirtyDays) {
  append(db, std::nullopt, "too old", noon - 1ms);
  append(db, std::nullopt, "exactly as old", noon);
  append(db, std::nullopt, "a little newer", noon + 1ms);
  EXPECT_EQ(prune(db, noon + 30 * 24h), 1);
  EXPECT_THAT(texts(recent(db, 9)), ElementsAre("exactly as old", "a little newer"));
}

// The list takes each run's count from a summary that the database keeps as lines come and go.
TEST_F(StoredLog, ARunsCountFollowsItsLinesThroughTrimmingAndPruning) {
  const auto counted = [&] {
    std::map<std::string, std::int64_t> listed;
    for (const auto& run : runs(db, 200, std::nullopt)) listed[run.run_id] = run.lines;
    return listed;
  };
  const auto actual = [&] {
    return db.all<std::pair<std::string, std::int64_t>>(
        "SELECT run_id, COUNT(*) FROM execution_log_lines WHERE run_id IS NOT NULL "
        "GROUP BY run_id");
  };
  const auto as_map = [](const auto& rows) {
    return std::map<std::string, std::int64_t>(rows.begin(), rows.end());
  };

  append(db, execution_log::Run{"old", "desk"}, "soon pruned", noon - 1ms);
  append(db, execution_log::Run{"both", "desk"}, "soon pruned", noon - 1ms);
  db.run(R"sql(
    WITH RECURSIVE numbers (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM numbers WHERE n < 4000)
    INSERT INTO execution_log_lines (at, run_id, course_id, line)
    SELECT ?1, 'long', 'desk', n FROM numbers)sql",
         time::rfc3339(noon));
  for (int line = 0; line < 3; ++line) {
    append(db, execution_log::Run{"long", "desk"}, "trimmed", noon);
    append(db, execution_log::Run{"both", "desk"}, "kept", noon);
    append(db, std::nullopt, "no run", noon);
  }
  EXPECT_EQ(counted(), as_map(actual()));
  EXPECT_EQ(counted().at("long"), 4000);

  EXPECT_EQ(prune(db, noon + 30 * 24h), 2);
  const std::map<std::string, std::int64_t> left{{"both", 3}, {"long", 4000}};
  EXPECT_EQ(counted(), left);
  EXPECT_EQ(as_map(actual()), left);
}

TEST_F(StoredLog, ARunIsSummedUpFromItsJobOrItsLastLine) {
  test::load(db, "history.sql");
  db.run(R"sql(
    INSERT INTO custom_courses (id, status, origin, brief_json, draft_json, created_at, updated_at)
    VALUES ('custom-go', 'draft', 'manual', '{}', '{"label":"Go"}', 't', 't'))sql");
  const std::tuple<std::string, std::string, std::string_view, std::string_view> cases[] = {
      {"current", "typescript", "failed once", "TypeScript lesson ready"},
      {"routine", "typescript", "written", "TypeScript lesson failed"},
      {"practice:german", "german", "written", "german lesson unknown"},
      {"searxng:install", "desk", "pip FAILED", "desk searxng failed"},
      {"fix:custom-go", "custom-go", "nothing was applied", "Go fix failed"},
      {"review:custom-go", "custom-go", "3 finding(s)", "Go review done"},
      {"voices:piper", "desk", "downloading", "desk voices unknown"},
      {"bank:custom-go", "custom-go", "one try failed", "Go bank running"},
  };
  auto now = noon;
  for (const auto& [run_id, course_id, last_line, summary] : cases) {
    append(db, {{run_id, course_id}}, "could not reach a source", now += 1s);
    append(db, {{run_id, course_id}}, last_line, now += 1s);
    append(db, std::nullopt, "between runs", now += 1s);
    const auto newest = runs(db, 1, "bank:custom-go").at(0);
    EXPECT_EQ(fmt::format("{} {} {}", newest.label, newest.activity, newest.outcome), summary);
  }

  const auto all = runs(db, 200, "routine");
  ASSERT_EQ(all.size(), std::size(cases));
  EXPECT_EQ(json::write(all[6]),
            R"({"run_id":"routine","course_id":"typescript","label":"TypeScript",)"
            R"("activity":"lesson","started_at":"2026-03-01T12:00:04+00:00",)"
            R"("last_at":"2026-03-01T12:00:05+00:00","lines":2,"outcome":"failed",)"
            R"("error":"The tutor timed out."})");
}

}  // namespace
}  // namespace reva::execution_log
