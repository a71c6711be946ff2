/*
 * Checks the stored record of agent calls and the rules that guard it. A call is begun, which may
 * be refused by budget or purpose, and later finished once with its usage; the month's summary is
 * drawn from those rows. The first tests call the store directly, while the fallback tests send
 * whole requests through the runner, against a loopback server that fails and a script that
 * succeeds, and then look at the rows left behind.
 */
#include <latch>

#include "agents/store/policy.hpp"
#include "fixture.hpp"
#include "system/tasks.hpp"

namespace reva::agents {
namespace {

using namespace testing;

class Ledger : public WithRunner {
 protected:
  void begin(const std::string& id, RunnerId runner = GroqApi, const std::string& model = "m1") {
    store::begin(database, id, request(runner, model), std::nullopt);
  }

  void record(const std::string& id, const Usage& usage, RunnerId runner = GroqApi) {
    begin(id, runner);
    store::finish_as(database, id, {CallStatus::Succeeded, "m1", usage});
  }

  // Begins the call for real when it is not refused, so the row stays and the result is "(nothing
  // thrown)".
  std::string refusal_of(const std::string& id) {
    return test::error_of([&] { begin(id); });
  }

  void set_budget(double usd) { store::set_policy(db, {.monthly_budget_usd = usd}); }
};

TEST_F(Ledger, ASpentBudgetStopsOnlyMeteredCallsAndOnlyThisMonth) {
  record("a", {.cost_usd = 4});
  record("b", {.cost_usd = 6});
  // Claude's 50 dollars are not metered, so the month stands at 4 + 6 = 10 of 10, and a budget
  // that is exactly reached already refuses.
  record("plan", {.cost_usd = 50}, ClaudeCli);
  set_budget(10);
  EXPECT_EQ(
      refusal_of("c"),
      "provider API error: Monthly API budget reached ($10.00 / $10.00). Adjust it in Settings.");
  // A ":free" model and a local runner pass although the budget is spent.
  begin("free", OpenrouterApi, "m:free");
  begin("local", OllamaApi);
  // Three recorded and two begun: the refused "c" left no row, which is why its id can be used
  // again below.
  EXPECT_THAT(calls(), SizeIs(5));

  // Moving "a" into an earlier month leaves 6 of 10 dollars, so "c" now passes.
  db.run("UPDATE agent_calls SET started_at = '2020-01-31T23:59:59.000Z' WHERE id = 'a'");
  begin("c");
}

TEST_F(Ledger, AbsurdTokenCountsSpoilNeitherTheCallNorTheMonth) {
  // UINT64_MAX does not fit a signed 64-bit integer, and INT64_MAX from both calls overflows one
  // when added up. Both calls must still be saved and the month still be readable.
  record("a", {.input_tokens = UINT64_MAX, .cached_tokens = INT64_MAX});
  record("b", {.cached_tokens = INT64_MAX});
  EXPECT_EQ(store::month_summary(database).runners.at(0).succeeded, 2);
}

TEST_F(Ledger, OfSimultaneousMeteredCallsOnlyOnePassesTheBudget) {
  set_budget(10);
  const Texts ids{"a", "b", "c", "d", "e", "f"};
  // Holds all six threads until the last one arrives, so that their begins overlap. It needs six
  // running at once; with fewer, the wait would never end.
  std::latch ready{std::ssize(ids)};
  const auto refusals = map_in_parallel(ids, [&](const std::string& id) {
    ready.arrive_and_wait();
    return refusal_of(id);
  });
  // A running metered call has no cost yet, so it blocks the others: five are refused and one row
  // exists.
  EXPECT_THAT(refusals, Contains(HasSubstr("while another call is running")).Times(5));
  EXPECT_THAT(calls(), SizeIs(1));
}

TEST_F(Ledger, UnknownCostsShutTheBudgetUntilExactlyThoseAreAccepted) {
  record("a", {});
  record("b", {});
  set_budget(10);
  // A saved list with a number among its ids does not count as acceptance, so the next call is
  // still refused.
  db::set_config(db, "agent_budget_acknowledged_unknown", R"(["a","b",1])");
  EXPECT_THAT(refusal_of("c"), HasSubstr("while a call's cost is unknown"));
  for (const auto& stale : {Texts{"a"}, Texts{"a", "b"}}) {
    EXPECT_THAT(test::error_of([&] { store::acknowledge_unknown(database, stale); }),
                HasSubstr("changed since this list was read"));
  }
  store::acknowledge_unknown(database, {"b", "a"});
  // With "a" and "b" accepted, "c" may begin. It ends without a cost as well and needs its own
  // acceptance, which adds to the earlier two and makes three.
  record("c", {});
  store::acknowledge_unknown(database, {"c"});

  const auto summary = store::month_summary(database);
  EXPECT_THAT(summary.unacknowledged, IsEmpty());
  EXPECT_EQ(summary.acknowledged_total, 3U);
  EXPECT_FALSE(summary.runners.at(0).known_cost_usd);
  begin("d");
}

TEST_F(Ledger, ACallIsFinishedOnceAndWhole) {
  begin("a");
  const auto finish = [&](double cost) {
    store::finish_as(database, "a", {CallStatus::Succeeded, "m1", Usage{.cost_usd = cost}});
  };
  // A negative cost is refused before anything is saved, so the call is still running and can be
  // finished properly.
  EXPECT_THROW(finish(-1), GenError);
  EXPECT_EQ(last_call().status, CallStatus::Running);
  finish(1);
  // The second finish finds no running call to close and must not replace the cost of 1 already
  // saved.
  EXPECT_EQ(
      test::error_of([&] { finish(2); }),
      "provider API error: agent activity could not be saved: call record was changed or missing");
  EXPECT_EQ(last_call().cost_usd, 1);
}

TEST_F(Ledger, ADatabaseMadeAnewInTheSamePlaceGetsTheRowsThatFollow) {
  begin("before");
  // The -wal and -shm files belong to the old SQLite database and must go with it, or they would
  // be paired with the new file.
  for (const auto* suffix : {"", "-wal", "-shm"}) files::remove(database.string() + suffix);
  Connection anew = test::seeded_database(database);
  // Anything the store still holds open on the removed file must not be used here, or this row
  // would be lost with it.
  begin("after");
  EXPECT_TRUE(anew.exists("SELECT 1 FROM agent_calls WHERE id = 'after'"));
  EXPECT_FALSE(anew.exists("SELECT 1 FROM agent_calls WHERE id = 'before'"));
}

TEST_F(Ledger, VideoStagesRunOnlyOnASubscription) {
  const auto refusal = [&](RunnerId runner, std::optional<std::string> fallback_of = {}) {
    const RunRequest stage{.route = {runner, "m1"}, .purpose = "video.plan"};
    return test::error_of([&] { store::begin(database, new_call_id(), stage, fallback_of); });
  };
  // Codex alone would be allowed, as the last line shows; here only the fallback link makes it
  // refused.
  EXPECT_THAT(refusal(CodexCli, "a"), HasSubstr("never move to a fallback"));
  EXPECT_THAT(refusal(CursorCli), HasSubstr("can't read this tool's usage"));
  EXPECT_THAT(refusal(OllamaApi), HasSubstr("after a device check"));
  EXPECT_THAT(refusal(GroqApi), HasSubstr("billed to your key"));
  EXPECT_THAT(calls(), IsEmpty());
  // Comes after the check for no rows, because this call is accepted and writes one.
  EXPECT_EQ(refusal(CodexCli), "(nothing thrown)");
}

TEST_F(Ledger, TheMonthIsSummedByRunnerAndBilling) {
  const auto report = [](std::string_view text) { return json::parse(text); };
  record("a",
         {.input_tokens = 5,
          .cost_usd = 1,
          .rate_limit = report(R"({"rate_limit_info":{"isUsingOverage":true}})")},
         ClaudeCli);
  record("b",
         {.input_tokens = 6, .cost_usd = 2, .rate_limit = report(R"({"rateLimitType":"overage"})")},
         ClaudeCli);
  // The text "true" is not the boolean, so "c" is not an overage. Only "a" and "b" are, giving 2
  // calls and 1 + 2 = 3 dollars.
  record("c", {.cost_usd = 4, .rate_limit = report(R"({"overageInUse":"true"})")}, ClaudeCli);
  // Marked as metered, this call is summed apart from Claude's plan calls, hence two entries for
  // one runner.
  record("d", {.metered = true}, ClaudeCli);
  begin("e", ClaudeCli);
  store::finish_as(database, "e", {CallStatus::Failed, "m1", {}, "usage-limit"});
  begin("f", ClaudeCli);

  const auto summary = store::month_summary(database);
  ASSERT_THAT(summary.runners, SizeIs(2));
  // The five plan calls are a, b, c, e and f. Known cost is 1 + 2 + 4 = 7, and the failed "e" and
  // the running "f" are the two of unknown cost.
  EXPECT_EQ(json::to_value(summary.runners[0]),
            json::parse(R"({"runner":"claude-cli","metered":false,
      "calls":5,"running":1,"succeeded":3,"failed":1,"usage_limited":1,"interrupted":0,"cancelled":0,
      "known_cost_usd":7.0,"unknown_cost_calls":2,"overage_calls":2,"overage_cost_usd":3.0,
      "input_tokens":11,"output_tokens":0,"cached_tokens":0,"cache_write_5m_tokens":0,
      "cache_write_1h_tokens":0})"));
  // Unknown costs on a plan need no acceptance, so "e" and "f" are not listed.
  EXPECT_THAT(summary.unacknowledged, ElementsAre(Field(&store::UnknownCostCall::id, "d")));
}

TEST(RateLimits, ACodexReportIsDigestedByItsFullerWindow) {
  const auto digest = [](std::string_view report) {
    return store::RateLimitSummary::read(json::parse(report));
  };
  // Both windows are 40 percent used, and the tie goes to the secondary one: 10080 minutes are
  // seven days, and 40 percent is written as 0.4.
  EXPECT_EQ(json::write(digest(R"({"primary":{"used_percent":40,"window_minutes":300},
                "secondary":{"used_percent":40,"window_minutes":10080,"resets_at":9}})")),
            R"({"status":"allowed","window":"seven_day","resets_at":9,"utilization":0.4,)"
            R"("overage_status":"rejected","using_overage":false})");
  // Both kinds reject the call, but only a reached limit with credits at hand counts as using
  // overage; depleted credits do not.
  for (const std::string reached : {"rate_limit_reached", "credits_depleted"}) {
    const auto summary =
        digest(R"({"credits":{"has_credits":true},"rate_limit_reached_type":")" + reached + "\"}");
    EXPECT_EQ(summary->status, "rejected");
    EXPECT_EQ(summary->using_overage, reached == "rate_limit_reached");
  }
  EXPECT_FALSE(digest("[]"));
}

class Fallback : public Ledger {
 protected:
  Fallback() {
    serve(GroqApi, busy);
    test::install_script("gemini", "echo rescued");
  }

  const Route gemini{GeminiCli, "default"};
  // Answers every request with 429, so any call to Groq fails; the base class's database still
  // records it.
  Loopback busy{[](const auto&) { return Loopback::Reply{429, R"({"error":"wait"})"}; }};
};

TEST_F(Fallback, AFailedCallIsTriedOnceOnTheConfiguredRunner) {
  EXPECT_FALSE(store::fallback(database, ""));
  // The saved model "opus" is not what Gemini runs with: the result below names "default".
  store::set_policy(db, {"gemini", "opus"});
  const auto result = run(request(GroqApi), store::fallback(database, ""));
  EXPECT_EQ(std::tie(result.runner, result.model, result.text),
            std::tuple(GeminiCli, "default", "rescued\n"));
  // The newest row is the rescue, and it points back to the failed call just before it.
  EXPECT_EQ(last_call().id, result.call_id);
  EXPECT_EQ(last_call().fallback_of, calls().at(1).id);
  EXPECT_THAT(said.copy(), Contains("Groq API failed; using configured fallback Gemini CLI"));

  EXPECT_EQ(
      failure_of(request(GroqApi), Route{CursorCli, "m1"}),
      "provider API error: Groq API failed (provider API error: Groq API 429 Too Many Requests: "
      "wait); configured fallback Cursor Agent also failed (agent binary not found)");
}

TEST_F(Fallback, ACallThatTheBudgetRefusesIsNeverSentButFallsBack) {
  record("a", {.cost_usd = 2});
  set_budget(1);
  // The refused call was never recorded, so the rescue has no failed row to point to and
  // fallback_of stays empty.
  EXPECT_EQ(run(request(GroqApi), gemini).text, "rescued\n");
  EXPECT_THAT(busy.requests(), IsEmpty());
  EXPECT_FALSE(last_call().fallback_of);
}

TEST_F(Fallback, IsNotTakenOnTheSameRunnerOrForVideo) {
  EXPECT_THAT(failure_of(request(GroqApi), Route{GroqApi, "m2"}), EndsWith(": wait"));
  auto stage = request(ClaudeCli);
  stage.purpose = "video.plan";
  EXPECT_EQ(failure_of(stage, gemini), "agent binary not found");
  // One row for each failed request, even for the one whose program was not found, and none for a
  // fallback.
  EXPECT_THAT(calls(), SizeIs(2));
}

TEST_F(Fallback, IsNotTakenWhenTheLedgerItselfFails) {
  // The server changes the running call's record before it answers. The answer itself is good, but
  // finishing the call fails, and a fallback must not hide that or run the work twice.
  Loopback sweeping{[&](const auto&) {
    store::sweep_interrupted(database);
    return completion("fine");
  }};
  serve(GroqApi, sweeping);
  EXPECT_THAT(failure_of(request(GroqApi), gemini), EndsWith("call record was changed or missing"));
  EXPECT_THAT(calls(), SizeIs(1));

  runner.db = test::sandbox() / "missing.db";
  EXPECT_THAT(failure_of(request(GeminiCli)), HasSubstr("agent activity could not be saved: "));
  // Opening a missing database must fail and not create an empty one.
  EXPECT_FALSE(files::exists(*runner.db));
}

TEST_F(Fallback, ABadModelNameLeavesNoTrace) {
  // The name is checked before anything else, so neither a row nor a log line appears.
  EXPECT_EQ(failure_of(request(GeminiCli, "two words")),
            "provider API error: invalid model identifier");
  EXPECT_THAT(calls(), IsEmpty());
  EXPECT_THAT(said.copy(), IsEmpty());
}

}  // namespace
}  // namespace reva::agents
