#include "video/jobs/stage.hpp"

#include <csignal>
#include <thread>

#include <fmt/core.h>
#include <gmock/gmock.h>

#include "agents/job/processes.hpp"
#include "agents/job/sweep.hpp"
#include "agents/store/usage.hpp"
#include "base/text.hpp"
#include "support/database.hpp"
#include "support/sandbox.hpp"
#include "system/processes/child.hpp"

namespace reva::video::jobs {
namespace {

using namespace std::chrono_literals;
using namespace testing;
using agents::RunnerId;
using agents::StopKind;
using agents::job::Done;
using agents::job::JobEvent;
using agents::job::JobSpec;
using agents::job::JsonStage;
using agents::job::Stopped;

/// Prints the lines of `$HOME/out` one at a time, then does what `$HOME/then` says.
constexpr std::string_view stand_in = R"sh(
echo "$@" > "$HOME/args"; env > "$HOME/env"; echo $$ > "$HOME/pid"
[ -z "$CLAUDE_CODE_TMPDIR" ] || ls -ld "$CLAUDE_CODE_TMPDIR" | cut -c1-10 > "$HOME/sockets"
cat > "$HOME/prompt"
last=""; prev=""
for a in "$@"; do [ "$prev" = "-o" ] && last="$a"; prev="$a"; done
[ -f "$HOME/answer" ] && [ -n "$last" ] && cp "$HOME/answer" "$last"
[ -f "$HOME/rollout" ] && { mkdir -p "$(dirname "$(cat "$HOME/rollout-path")")"; cp "$HOME/rollout" "$(cat "$HOME/rollout-path")"; }
cat "$HOME/out"
. "$HOME/then"
)sh";

class Stages : public test::WithDatabase {
 protected:
  void SetUp() override {
    folder = test::sandbox() / "take" / "work";
    fs::create_directories(folder / ".vellacord");
    files::write_whole(folder / ".vellacord" / "stage.md", "# Stage\n");
    files::write_whole(folder / ".vellacord" / "plan.schema.json", R"({"type": "object"})");
    runner.claude_bin = test::install_script("claude", stand_in).string();
    runner.codex_bin = test::install_script("codex", stand_in).string();
    then("exit 0");
    test::set_env("ANTHROPIC_API_KEY", "sk-desk-secret");
  }

  void take_row(RunnerId on, std::string cap_column = "cap_usd", std::string cap = "2.0") {
    db.run(fmt::format("INSERT INTO lesson_video (id, video_id, take_no, session_id, runner, tier, "
                       "status, stage, {}, created_at, updated_at) VALUES ('take-1', 'video-1', 1, "
                       "'study-1', ?1, 'template', 'draft', 'plan', {}, 'now', 'now')",
                       cap_column, cap),
           agents::id(on));
  }

  static void says(const std::vector<std::string>& lines) {
    files::write_whole(test::home() / "out", text::join(lines, "\n") + "\n");
  }
  static void then(std::string_view script) { files::write_whole(test::home() / "then", script); }
  static std::string noted(std::string_view what) { return files::read(test::home() / what); }

  JobSpec spec(RunnerId on = RunnerId::ClaudeCli) const {
    auto made = JobSpec::make(
        on, "video.plan", "session:study-1", folder,
        on == RunnerId::ClaudeCli ? "claude-sonnet-5-5" : "gpt-5.5",
        JsonStage{folder / ".vellacord/plan.schema.json", folder / ".vellacord/stage.md"},
        "Write the plan.");
    made.grace = 300ms;
    return made;
  }

  agents::job::StageRun stage(const JobSpec& job, std::size_t line_limit = 32 << 20) {
    StageDesk desk{
        registry,
        eligibility,
        runner,
        {.env = agents::job::desk_environment(), .tick = 100ms, .line_limit = line_limit}};
    return run_registered(desk, "take-1", job,
                          [&](const JobEvent& event) { events.push_back(event); });
  }

  std::string row(std::string_view columns) {
    return db.one<std::string>(
        fmt::format("SELECT {} FROM lesson_video WHERE id='take-1'", columns));
  }
  agents::store::CallSummary last_call() const { return agents::store::recent(database).at(0); }

  /// An orphan that nobody has reaped yet is dead all the same.
  static bool gone(std::string_view pid_file) {
    const auto pid = text::trimmed(noted(pid_file));
    return test::eventually(
        [&] {
          const auto stat = files::try_read(fs::path{"/proc"} / pid / "stat");
          return !stat || stat->contains(") Z ");
        },
        5s);
  }

  const fs::path database = test::Desk::database_file();
  fs::path folder;
  JobRegistry registry{JobRegistry::Waits{200ms, 2000ms}};
  agents::eligibility::EligibilityCache eligibility;
  agents::Runner runner{.scratch = test::sandbox() / "scratch", .db = database};
  std::vector<JobEvent> events;
};

const std::string init =
    R"({"type":"system","subtype":"init","model":"claude-sonnet-5-5","apiKeySource":"none","session_id":"s1"})";

std::string assistant(std::string_view id, int input, int output) {
  return fmt::format(
      R"({{"type":"assistant","message":{{"id":"{}","model":"claude-sonnet-5-5","content":[{{"type":"text","text":"x"}}],"usage":{{"input_tokens":{},"output_tokens":{}}}}}}})",
      id, input, output);
}

const std::string result =
    R"({"type":"result","subtype":"success","is_error":false,"result":"{\"ok\":true}","total_cost_usd":0.02,)"
    R"("usage":{"input_tokens":1000,"output_tokens":500},"structured_output":{"ok":true}})";

TEST_F(Stages, AClaudeStageAnswersMeteredInItsSandbox) {
  take_row(RunnerId::ClaudeCli);
  says({init, assistant("m1", 1000, 500), result});
  const auto run = stage(spec());
  const auto& done = std::get<Done>(run.outcome);
  EXPECT_EQ(json::write(*done.value), R"({"ok":true})");
  EXPECT_FALSE(done.late);
  EXPECT_EQ(row("status || '|' || spent_usd || '|' || (pgid IS NULL)"), "running|0.02|1");
  const auto call = last_call();
  EXPECT_EQ(call.status, agents::store::CallStatus::Succeeded);
  EXPECT_EQ(call.purpose, "video.plan");
  EXPECT_THAT(noted("args"), HasSubstr("--json-schema {\"type\":\"object\"} "
                                       "--append-system-prompt-file .vellacord/stage.md"));
  EXPECT_THAT(noted("args"), HasSubstr("--max-budget-usd 2.00"));
  EXPECT_EQ(noted("prompt"), "Write the plan.");
  EXPECT_THAT(noted("env"), Not(HasSubstr("sk-desk-secret")));
  EXPECT_THAT(noted("env"), HasSubstr("HYPERFRAMES_NO_TELEMETRY=1"));
  // Its sockets go in a folder of the stage's own, which goes with it.
  const auto environment = noted("env");
  const auto variable = text::split_once(environment, "\nCLAUDE_CODE_TMPDIR=");
  ASSERT_TRUE(variable);
  const fs::path sockets{std::string{text::split_once(variable->second, "\n")->first}};
  EXPECT_EQ(noted("sockets"), "drwx------\n");
  EXPECT_THAT(noted("env"), HasSubstr(fmt::format("\nXDG_RUNTIME_DIR={}\n", sockets.string())));
  EXPECT_FALSE(fs::exists(sockets));
  const auto spend = std::ranges::find_if(events, [](const JobEvent& event) {
    return std::holds_alternative<agents::job::Spend>(event);
  });
  ASSERT_NE(spend, events.end());
  EXPECT_NEAR(*std::get<agents::job::Spend>(*spend).cost_usd, 0.007, 1e-9);
  EXPECT_TRUE(std::holds_alternative<agents::job::Started>(events.front()));
}

TEST_F(Stages, AClaudeStageStopsAtItsCapAndPausesTheTake) {
  take_row(RunnerId::ClaudeCli, "cap_usd", "0.05");
  says({init, assistant("m1", 10000, 20000)});
  then("sleep 30");
  const auto run = stage(spec());
  const auto& stopped = std::get<Stopped>(run.outcome);
  EXPECT_EQ(stopped.kind, StopKind::Cap);
  EXPECT_EQ(stopped.words, "This video reached its cap: $0.05 was left for this stage.");
  EXPECT_EQ(row("status || '|' || stop_kind"), "paused|cap");
  EXPECT_TRUE(gone("pid"));
}

TEST_F(Stages, APlanLimitPausesTheTake) {
  take_row(RunnerId::ClaudeCli);
  says(
      {init,
       R"({"type":"rate_limit_event","rate_limit_info":{"status":"rejected","rateLimitType":"five_hour","resetsAt":1900000000}})"});
  then("sleep 30");
  const auto run = stage(spec());
  const auto& stopped = std::get<Stopped>(run.outcome);
  EXPECT_EQ(stopped.kind, StopKind::UsageLimit);
  EXPECT_EQ(stopped.resets_at, 1900000000);
  EXPECT_EQ(row("status || '|' || stop_kind"), "paused|usage-limit");
}

TEST_F(Stages, TheLearnerStopsAStageAndTheTakeIsCancelled) {
  take_row(RunnerId::ClaudeCli);
  says({init});
  then("trap '' INT; sleep 30 & echo $! > \"$HOME/grandchild\"; wait; wait");
  std::jthread learner{[&] {
    ASSERT_TRUE(test::eventually([&] { return fs::exists(test::home() / "grandchild"); }));
    registry.stop(StopKind::Learner);
  }};
  const auto run = stage(spec());
  EXPECT_EQ(std::get<Stopped>(run.outcome).words, "You stopped this stage.");
  EXPECT_EQ(row("status || '|' || stop_kind || '|' || stop_detail"),
            "cancelled|learner|You stopped this stage.");
  EXPECT_EQ(last_call().status, agents::store::CallStatus::Cancelled);
  EXPECT_TRUE(gone("pid"));
  EXPECT_TRUE(gone("grandchild"));
}

TEST_F(Stages, AStoppedAgentAndWhatItLeftAreAskedToEndBeforeAnythingIsKilled) {
  take_row(RunnerId::ClaudeCli);
  says({init});
  test::allow_program("setsid");
  const auto helper = test::install_script("helper", R"(
    trap 'echo helper >> "$HOME/traps"; sleep 0.2; rm "$HOME/scratch"; exit 0' TERM
    touch "$HOME/scratch"
    while :; do sleep 0.05; done)");
  then(fmt::format(R"(setsid '{}' </dev/null >/dev/null 2>&1 &
    while [ ! -f "$HOME/scratch" ]; do sleep 0.01; done
    trap 'echo agent >> "$HOME/traps"; exit 0' TERM
    touch "$HOME/trapped"
    while :; do sleep 0.05; done)",
                   helper.string()));
  std::jthread learner{[&] {
    ASSERT_TRUE(test::eventually([&] { return fs::exists(test::home() / "trapped"); }));
    registry.stop(StopKind::Learner);
  }};
  const auto run = stage(spec());
  EXPECT_EQ(std::get<Stopped>(run.outcome).kind, StopKind::Learner);
  const auto read = files::try_read(test::home() / "traps").value_or("");
  EXPECT_THAT(text::lines(read), UnorderedElementsAre("agent", "helper"));
  EXPECT_FALSE(fs::exists(test::home() / "scratch"));
}

TEST_F(Stages, QuitInterruptsAStageThatIgnoresItsStop) {
  take_row(RunnerId::ClaudeCli);
  says({init});
  then("trap '' INT; touch \"$HOME/trapped\"; while :; do sleep 1; done");
  std::jthread quit{[&] {
    ASSERT_TRUE(test::eventually([&] { return fs::exists(test::home() / "trapped"); }));
    EXPECT_TRUE(registry.interrupt_all_for_quit());
  }};
  const auto run = stage(spec());
  quit.join();
  EXPECT_EQ(std::get<Stopped>(run.outcome).kind, StopKind::Quit);
  EXPECT_EQ(row("status || '|' || stop_kind"), "interrupted|quit");
  EXPECT_TRUE(gone("pid"));
  EXPECT_EQ(std::get<std::string>(registry.register_stage("take-1", "x", Seconds{1})),
            "The desk is quitting, so no video stage starts.");
}

TEST_F(Stages, AStageStartsOnAnApiKeyIsStoppedBeforeItsFirstTurn) {
  take_row(RunnerId::ClaudeCli);
  says(
      {R"({"type":"system","subtype":"init","model":"claude-sonnet-5-5","apiKeySource":"ANTHROPIC_API_KEY"})"});
  then("sleep 30");
  const auto run = stage(spec());
  const auto& stopped = std::get<Stopped>(run.outcome);
  EXPECT_EQ(stopped.kind, StopKind::ApiKeySource);
  EXPECT_EQ(stopped.usage.cost_usd, 0.0);
  EXPECT_EQ(row("status || '|' || stop_kind"), "failed|error");
}

TEST_F(Stages, ACodexStageIsMeteredFromItsSessionFileAndCapped) {
  take_row(RunnerId::CodexCli, "cap_tokens", "5000");
  const auto day = time::format_date(std::chrono::floor<std::chrono::days>(time::now()));
  files::write_whole(test::home() / "rollout-path",
                     (test::home() / ".codex/sessions" / text::replace_all(day, "-", "/") /
                      "rollout-2026-thread-1.jsonl")
                         .string());
  files::write_whole(
      test::home() / "rollout",
      R"({"type":"event_msg","payload":{"type":"token_count","info":{"total_token_usage":{"input_tokens":4000,"cached_input_tokens":0,"output_tokens":2000},"last_token_usage":{"input_tokens":4000,"output_tokens":2000}}}})"
      "\n");
  says({R"({"type":"thread.started","thread_id":"thread-1"})", R"({"type":"turn.started"})"});
  then("sleep 30");
  const auto run = stage(spec(RunnerId::CodexCli));
  const auto& stopped = std::get<Stopped>(run.outcome);
  EXPECT_EQ(stopped.kind, StopKind::Cap);
  EXPECT_EQ(stopped.words, "This stage reached its cap of 5000 tokens.");
  EXPECT_EQ(row("status || '|' || stop_kind || '|' || spent_tokens"), "paused|cap|6000");
  EXPECT_THAT(noted("args"), HasSubstr("exec --json --model gpt-5.5 --ignore-user-config -C"));
  EXPECT_TRUE(fs::exists(folder / "AGENTS.md"));
  EXPECT_THAT(noted("prompt"), StartsWith("Your instructions for this stage are in AGENTS.md"));
}

TEST_F(Stages, ACodexAnswerPastItsCapStandsWithALateStop) {
  take_row(RunnerId::CodexCli, "cap_tokens", "1000");
  files::write_whole(test::home() / "answer", R"({"script":1})");
  says(
      {R"({"type":"thread.started","thread_id":"thread-2"})", R"({"type":"turn.started"})",
       R"({"type":"turn.completed","usage":{"input_tokens":900,"cached_input_tokens":0,"output_tokens":300}})"});
  const auto run = stage(spec(RunnerId::CodexCli));
  const auto& done = std::get<Done>(run.outcome);
  EXPECT_EQ(json::write(*done.value), R"({"script":1})");
  ASSERT_TRUE(done.late);
  EXPECT_EQ(done.late->kind, StopKind::Cap);
  EXPECT_EQ(row("status || '|' || stop_kind || '|' || spent_tokens"), "paused|cap|1200");
}

TEST_F(Stages, RefusalsStartNothing) {
  take_row(RunnerId::ClaudeCli);
  auto wrong = spec();
  wrong.owner = "session:another";
  EXPECT_EQ(reva::test::error_of([&] { stage(wrong); }),
            "provider API error: This stage belongs to another lesson's video.");
  EXPECT_FALSE(registry.running());
  EXPECT_FALSE(fs::exists(test::home() / "args"));
  auto alias = spec();
  alias.model = "opus";
  EXPECT_THAT(reva::test::error_of([&] { stage(alias); }), HasSubstr("pinned model id"));
  db.run("UPDATE lesson_video SET status='cancelled', stop_kind='learner' WHERE id='take-1'");
  EXPECT_THAT(reva::test::error_of([&] { stage(spec()); }),
              HasSubstr("This video has ended; a new take makes it again."));
}

TEST_F(Stages, ASilentAgentIsStoppedAndAnEndlessLineIsSkipped) {
  take_row(RunnerId::ClaudeCli);
  says({init, std::string(300, 'x')});
  then("trap '' INT; sleep 30");
  auto silent = spec();
  silent.silence = 500ms;
  const auto run = stage(silent, 100);
  const auto& stopped = std::get<Stopped>(run.outcome);
  EXPECT_EQ(stopped.kind, StopKind::Idle);
  EXPECT_EQ(stopped.words, "Claude Code wrote nothing for 500 ms, so the stage was stopped.");
  EXPECT_THAT(events,
              Contains(VariantWith<agents::job::Note>(Field(
                  &agents::job::Note::text, "Claude Code · skipped an output line of 1 MiB"))));
  EXPECT_EQ(row("status || '|' || stop_kind"), "failed|error");
  EXPECT_TRUE(gone("pid"));
}

// An address longer than what is kept of the errors, with neither a line's end nor a space to cut
// at: the cut falls inside it, after its mask.
TEST_F(Stages, TheTailOfAStagesErrorsShowsNoPartOfAPassword) {
  take_row(RunnerId::ClaudeCli);
  says({init});
  then(R"sh(printf 'through http://learner:%0140000dSECRET9@proxy.corp:3128' 0 >&2; exit 1)sh");
  const auto run = stage(spec());
  const auto& stopped = std::get<Stopped>(run.outcome);
  EXPECT_THAT(stopped.words, EndsWith("learner:***@proxy.corp:3128"));
  EXPECT_THAT(stopped.words, Not(HasSubstr("SECRET9")));
  EXPECT_THAT(stopped.words, Not(HasSubstr("000")));
}

TEST_F(Stages, AFailureOnTheDesksSideEndsTheTakeAndItsCall) {
  take_row(RunnerId::ClaudeCli);
  says({init});
  then("sleep 30");
  StageDesk desk{registry, eligibility, runner, {.env = agents::job::desk_environment()}};
  const auto failing = [](const JobEvent& event) {
    if (std::holds_alternative<agents::job::Started>(event)) throw std::runtime_error("disk full");
  };
  EXPECT_EQ(reva::test::error_of([&] { run_registered(desk, "take-1", spec(), failing); }),
            "io error: disk full");
  EXPECT_EQ(row("status || '|' || stop_kind || '|' || stop_detail || '|' || (pgid IS NULL)"),
            "failed|error|io error: disk full|1");
  const auto call = last_call();
  EXPECT_EQ(call.status, agents::store::CallStatus::Failed);
  EXPECT_EQ(call.error_kind, "io-failed");
  EXPECT_FALSE(registry.running());
}

TEST_F(Stages, StartUpSweepsAStageTheLastRunLeftBehind) {
  take_row(RunnerId::ClaudeCli);
  process::Child left{{.program = "sh", .args = {"-c", "sleep 300"}}, {}};
  const auto started = agents::job::process_start_time(left.pid());
  ASSERT_TRUE(started);
  db.run(
      "UPDATE lesson_video SET status='running', pgid=?1, process_started_at=?2 WHERE id='take-1'",
      static_cast<std::int64_t>(left.pid()), agents::job::stamp(*started));
  const auto swept = agents::job::sweep_video_jobs(db);
  EXPECT_EQ(swept.killed, 1);
  EXPECT_EQ(swept.interrupted, 1);
  // Its sleep was asked, and the shell ended on its own with what its sleep ended of: not killed.
  EXPECT_EQ(left.wait_for(5s), 128 + SIGTERM);
  EXPECT_EQ(row("status || '|' || stop_kind || '|' || stop_detail"),
            "interrupted|quit|The desk stopped unexpectedly while this video was being made.");
}

TEST_F(Stages, TheSweepSparesAGroupThatStartedAtAnotherTime) {
  take_row(RunnerId::ClaudeCli);
  process::Child other{{.program = "sh", .args = {"-c", "sleep 300"}}, {}};
  const auto started = *agents::job::process_start_time(other.pid()) - 10s;
  db.run(
      "UPDATE lesson_video SET status='running', pgid=?1, process_started_at=?2 WHERE id='take-1'",
      static_cast<std::int64_t>(other.pid()), agents::job::stamp(started));
  EXPECT_EQ(agents::job::sweep_video_jobs(db).killed, 0);
  EXPECT_EQ(other.wait_for(200ms), std::nullopt);
}

}  // namespace
}  // namespace reva::video::jobs
