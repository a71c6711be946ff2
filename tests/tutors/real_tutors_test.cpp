// The real tutor programs, at the versions of package-lock.json beside this file, driven through
// the desk's own runner against a loopback model server, in a network with nothing but loopback.
// The test `tutors_install` puts the programs into the build folder first.

#include <algorithm>
#include <chrono>
#include <optional>
#include <regex>
#include <set>

#include <gmock/gmock.h>

#include "agents/cli/claude.hpp"
#include "agents/runner_id.hpp"
#include "agents/store/usage.hpp"
#include "base/files.hpp"
#include "base/text.hpp"
#include "model_server.hpp"
#include "private_network.hpp"
#include "support/desk.hpp"
#include "support/enrolment.hpp"
#include "support/processes.hpp"
#include "support/sandbox.hpp"
#include "support/study.hpp"
#include "support/tutor.hpp"
#include "tutors.hpp"

namespace reva::test {
namespace {

using namespace std::chrono_literals;
using namespace testing;
using agents::RunnerId;
using agents::store::CallStatus;
using agents::store::CallSummary;
using Mood = ModelServer::Mood;

/// What a failed call should be recorded as, and words its text should hold.
struct Outcome {
  std::string kind;
  std::string words;
};

struct Program {
  std::string name;
  RunnerId runner;
  /// Where it would keep a transcript of each call, under the home folder.
  std::string transcripts;
  std::string refused_key;
  Outcome rate_limited;
  Outcome out_of_plan;
  /// What it keeps of its own in the home, as patterns of paths within it.
  std::vector<std::string> kept;
};

void PrintTo(const Program& program, std::ostream* out) { *out << program.name; }

const Program claude{
    "claude",
    RunnerId::ClaudeCli,
    ".claude/projects",
    "Claude Code's sign-in was refused (401).",
    {"provider-failed", "Claude Code was held back by a rate limit"},
    {"usage-limit", "Claude Code reached your plan's usage limit. You've hit your"},
    {R"(\.claude\.json)", R"(\.claude(/sessions|/backups(/\.claude\.json\.backup\.[0-9]+)?)?)",
     R"(\.claude/plugins(/store(/[^/]+\.json)?)?)"}};
const Program codex{
    "codex",
    RunnerId::CodexCli,
    ".codex/sessions",
    "Codex's key was refused (401). Check CODEX_API_KEY, or sign in again",
    {"provider-failed", "Codex was held back by a rate limit; wait a minute"},
    {"usage-limit", "Codex reached your plan's usage limit. You’ve hit your usage"},
    {R"(\.codex(/installation_id|/\.sandbox_migration)?)",
     R"(\.codex/(goals|logs|memories|queue|state)_[0-9]+\.sqlite(-shm|-wal)?)",
     R"(\.codex/skills(/.*)?)", R"(\.codex/\.tmp(/plugins\.sync\.lock|/\.staging\.lock)?)",
     R"(\.codex/\.tmp/\.staging(/marketplace-[^/]+(/.*)?)?)",
     R"(\.codex/tmp(/arg0-[^/]+(/.*)?)?)"}};
// Gemini CLI cannot be told to keep no transcript; the desk removes the one it keeps of each call.
const Program gemini{
    "gemini",
    RunnerId::GeminiCli,
    ".gemini/tmp",
    "Gemini CLI's key was refused (401).",
    {"provider-failed", "Gemini CLI was held back by a rate limit; wait a minute"},
    {"usage-limit",
     "Gemini CLI reached your daily usage limit. You have exhausted your daily quota on this "
     "model."},
    {R"(\.gemini/(installation_id|projects\.json|tmp|history))"}};

/// The tutor programs that this test started.
std::vector<std::string> programs_still_running() {
  const auto installed = fs::canonical(programs()).string();
  std::vector<std::string> running;
  for (const auto& process : processes_of_this_test()) {
    if (process.program.string().starts_with(installed)) running.push_back(process.command_line);
  }
  return running;
}

/// The files that a program left in the home or the temporary folder holding a key or the
/// connection test's prompt. The desk's own data and the scripted tutor's journal aside.
std::vector<std::string> secrets_left() {
  std::vector<std::string> found;
  for (const auto& folder : {home(), sandbox() / "tmp"}) {
    for (const auto& file : files_under(folder)) {
      const auto& name = file.string();
      if (name.starts_with(Desk::data_folder().string()) || name.contains("scripted-tutor")) {
        continue;
      }
      const auto held = files::try_read(file).value_or("");
      for (const auto* secret : {"sk-ant-test", "sk-test", "gemini-test", R"({"status":"pong"})"}) {
        if (held.contains(secret)) found.push_back(fmt::format("{} holds {}", name, secret));
      }
    }
  }
  return found;
}

/// Every file and folder under the home and the temporary folder that lies outside the desk's data
/// and the scripted tutor's journal.
std::set<std::string> entries_outside_the_desk() {
  std::set<std::string> found;
  for (const auto& folder : {home(), sandbox() / "tmp"}) {
    std::error_code absent;
    for (const auto& entry : fs::recursive_directory_iterator{folder, absent}) {
      const auto& name = entry.path().string();
      if (!name.starts_with(Desk::data_folder().string()) && !name.contains("scripted-tutor")) {
        found.insert(name);
      }
    }
  }
  return found;
}

class RealTutor : public TestWithParam<Program> {
 protected:
  void SetUp() override {
    if (const auto why = enter_private_network()) GTEST_SKIP() << *why;
    ASSERT_TRUE(sees_only_loopback());
    ASSERT_TRUE(files::exists(programs() / ".installed-lock.json"))
        << "The test tutors_install has not put the programs into " << programs();
    if (program().runner == RunnerId::ClaudeCli) shared_sockets.emplace();
    server.emplace();
    tutor.emplace();
    install_programs();
    sign_in_with_keys();
    set_env("VELLACORD_AGENT", agents::id(program().runner));
  }

  void TearDown() override {
    // The server answers nothing more until the held requests are let go.
    if (tutor) tutor->release("connection");
    desk.reset();
  }

  const Program& program() const { return GetParam(); }

  Desk& start_desk() {
    if (!before_calls) before_calls = entries_outside_the_desk();
    return desk.emplace();
  }

  /// What the calls since the first start left in the home and the temporary folder, but for
  /// what the program keeps of its own.
  std::vector<std::string> left_of_calls() const {
    std::vector<std::string> left;
    for (const auto& entry : entries_outside_the_desk()) {
      if (before_calls->contains(entry)) continue;
      const auto inside = fs::path{entry}.lexically_relative(home()).string();
      const bool kept = std::ranges::any_of(program().kept, [&](const std::string& pattern) {
        return std::regex_match(inside, std::regex{pattern});
      });
      if (!kept) left.push_back(entry);
    }
    return left;
  }

  std::optional<std::set<std::string>> before_calls;

  Json test_connection() {
    return desk->call("test_agent_connection", {{"agent", agents::id(program().runner)}});
  }

  static std::vector<CallSummary> calls() { return agents::store::recent(Desk::database_file()); }
  static CallSummary last_call() { return calls().at(0); }

  std::string asked() const { return text::join(server->asked(), "\n"); }

  std::optional<SharedSockets> shared_sockets;
  std::optional<ModelServer> server;
  std::optional<Tutor> tutor;
  std::optional<Desk> desk;

 private:
  /// Only the programs of the lock file, each pointed at the server.
  void install_programs() const {
    for (const auto* name : {"node", "claude", "gemini"}) install_program(name);
    // Codex reads no address from its environment. With no way out of the machine, its
    // analytics would hold every exit for five seconds.
    install_script("codex", fmt::format(R"(exec '{}' -c 'openai_base_url="{}/v1"' )"
                                        R"(-c analytics.enabled=false "$@")",
                                        (programs() / ".bin/codex").string(), server->origin()));
  }

  void sign_in_with_keys() const {
    unset_env("all_proxy");
    set_env("ANTHROPIC_BASE_URL", server->origin());
    set_env("ANTHROPIC_API_KEY", "sk-ant-test");
    set_env("CODEX_API_KEY", "sk-test");
    set_env("GOOGLE_GEMINI_BASE_URL", server->origin());
    set_env("GEMINI_API_KEY", "gemini-test");
    files::make_folders(home() / ".gemini");
    files::write_whole(home() / ".gemini/settings.json",
                       R"({"security": {"auth": {"selectedType": "gemini-api-key"}}})");
  }
};

TEST_P(RealTutor, PassesTheConnectionTestAndKeepsNoTranscript) {
  start_desk();
  const Json result = test_connection();
  EXPECT_EQ(result["ok"], true) << result << "\n" << asked();
  EXPECT_EQ(result["detail"], "Connection and selected model verified.");

  const auto call = last_call();
  EXPECT_EQ(call.status, CallStatus::Succeeded);
  // Each reports what it used, so nothing is estimated.
  EXPECT_FALSE(call.tokens_estimated);
  EXPECT_GT(call.input_tokens.value_or(0), 0U);
  if (program().runner == RunnerId::GeminiCli) {
    EXPECT_EQ(call.model, server->gemini_model());
  }
  // Agents that it spawned would take calls beyond the ledger, and the desk's web search is off.
  for (const auto* tool :
       {"spawn_agent", "invoke_agent", "google_web_search", "web_fetch", "WebSearch", "WebFetch"}) {
    EXPECT_FALSE(server->offered(tool)) << tool;
  }
  EXPECT_THAT(files_under(home() / program().transcripts), IsEmpty());
  EXPECT_THAT(secrets_left(), IsEmpty());
  EXPECT_THAT(files_under(sandbox() / "tmp"), IsEmpty());
  EXPECT_THAT(left_of_calls(), IsEmpty());
}

TEST_P(RealTutor, WritesALesson) {
  // Started from a terminal, as `./run` is: the working folder and the one before it are folders.
  const auto folder = (home() / "Projects/StudyDesk").string();
  files::make_folders(folder);
  set_env("PWD", folder);
  set_env("OLDPWD", home().string());
  const auto notes = fmt::format("Keep your notes in {}/notes/bash.md; run `ls {}/projects`. ",
                                 folder, home().string());
  auto written = Tutor::usual("lesson.md");
  written.insert(written.find("Call it the cut-off test"), notes);
  tutor->answer("lesson", written);
  start_desk();
  enrol(*desk, "linux-bash");
  book_daily(*desk, "linux-bash");
  const Json lesson = start_lesson(*desk, "linux-bash");
  EXPECT_EQ(lesson["lifecycle"], "active");
  const auto markdown = json::text_at(lesson, "/markdown").value_or("");
  EXPECT_THAT(markdown, HasSubstr("# CAP in practice"));
  EXPECT_THAT(markdown, HasSubstr(notes + "Call it the cut-off test"));
  // Gemini says this before it looks around with a tool; it is no part of the answer.
  EXPECT_THAT(markdown, Not(HasSubstr(ModelServer::preamble)));
  if (program().runner == RunnerId::GeminiCli) {
    EXPECT_GT(server->preambles(), 0U);
  }
  EXPECT_EQ(tutor->prompts("lesson").size(), 1);
  for (const auto& call : calls()) {
    EXPECT_EQ(std::tie(call.runner, call.status),
              std::tuple(agents::id(program().runner), CallStatus::Succeeded))
        << call.purpose;
  }
}

TEST_P(RealTutor, SaysThatItsKeyWasRefused) {
  server->be(Mood::RefusingKeys);
  start_desk();
  const auto started = std::chrono::steady_clock::now();
  const Json result = test_connection();
  EXPECT_EQ(result["ok"], false);
  const auto detail = json::text_at(result, "/detail").value_or("");
  EXPECT_THAT(detail, HasSubstr(program().refused_key));
  EXPECT_THAT(detail, Not(AnyOf(HasSubstr("\x1b"), HasSubstr("WARNING"), HasSubstr("in time"))));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 40s);
}

TEST_P(RealTutor, TellsARateLimitFromTheEndOfAPlan) {
  const auto failure = [&](Mood mood) {
    server->be(mood);
    start_desk();
    const Json result = test_connection();
    desk.reset();
    EXPECT_EQ(result["ok"], false);
    return Outcome{last_call().error_kind.value_or(""),
                   json::text_at(result, "/detail").value_or("")};
  };
  const auto rate_limited = failure(Mood::RateLimited);
  EXPECT_EQ(rate_limited.kind, program().rate_limited.kind);
  EXPECT_THAT(rate_limited.words, HasSubstr(program().rate_limited.words));

  // Only a plan's sign-in has a plan's limits.
  unset_env("ANTHROPIC_API_KEY");
  set_env("CLAUDE_CODE_OAUTH_TOKEN", "sk-ant-oat01-test");
  const auto out_of_plan = failure(Mood::OutOfPlan);
  EXPECT_EQ(out_of_plan.kind, program().out_of_plan.kind);
  EXPECT_THAT(out_of_plan.words, HasSubstr(program().out_of_plan.words));
}

TEST_P(RealTutor, SaysInTheLessonsActivityWhatARateLimitHoldsItBackFor) {
  if (program().runner != RunnerId::ClaudeCli) GTEST_SKIP() << "Only Claude Code reports retries.";
  start_desk();
  enrol(*desk, "linux-bash");
  book_daily(*desk, "linux-bash");
  server->limit_briefly(1);
  const Json lesson = start_lesson(*desk, "linux-bash");
  EXPECT_EQ(lesson["lifecycle"], "active");
  std::vector<std::string> lines;
  const auto held_back = [&] {
    desk->call("get_catalog");
    for (const auto& line : desk->take_events("gen:log")) lines.push_back(json::write(line));
    return std::ranges::any_of(lines, [](const std::string& line) {
      return line.contains("Claude Code · held back by a rate limit; trying again in 1 s");
    });
  };
  EXPECT_TRUE(eventually(held_back)) << text::join(lines, "\n");
}

TEST_P(RealTutor, EndsItsCallWhenTheDeskQuits) {
  tutor->hold("connection");
  start_desk().send("test_agent_connection", {{"agent", agents::id(program().runner)}});
  ASSERT_TRUE(eventually([&] { return !tutor->prompts("connection").empty(); }, 60s)) << asked();
  ASSERT_THAT(programs_still_running(), Not(IsEmpty()));

  const auto quitting = std::chrono::steady_clock::now();
  EXPECT_EQ(desk->quit(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - quitting, 10s);
  EXPECT_TRUE(eventually([] { return programs_still_running().empty(); }, 5s))
      << text::join(programs_still_running(), "\n");
  EXPECT_EQ(last_call().status, CallStatus::Interrupted);
  EXPECT_THAT(files_under(Desk::data_folder() / "scratch"), IsEmpty());
  // Codex's shell snapshot, for one, would hold the desk's whole environment.
  EXPECT_THAT(secrets_left(), IsEmpty());
}

TEST_P(RealTutor, EndsItsCallWhenTheDeskIsKilled) {
  tutor->hold("connection");
  start_desk().send("test_agent_connection", {{"agent", agents::id(program().runner)}});
  ASSERT_TRUE(eventually([&] { return !tutor->prompts("connection").empty(); }, 60s)) << asked();
  ASSERT_THAT(programs_still_running(), Not(IsEmpty()));

  desk->kill();
  desk.reset();
  EXPECT_TRUE(eventually([] { return programs_still_running().empty(); }, 2s))
      << text::join(programs_still_running(), "\n");
  EXPECT_THAT(secrets_left(), IsEmpty());

  // The next start clears what the killed call left.
  start_desk();
  EXPECT_THAT(left_of_calls(), IsEmpty());
}

// Claude Code moves its sockets to the shared temporary folder when the folder it is given has too
// long a path.
TEST_P(RealTutor, KeepsItsSocketsInAFolderOfTheCallsOwnWhateverTheTemporaryFolder) {
  if (program().runner != RunnerId::ClaudeCli) GTEST_SKIP() << "Only Claude Code has sockets.";
  if (const auto& why = shared_sockets->missing()) GTEST_SKIP() << *why;
  use_long_temporary_folder();
  const auto ours = agents::adapters::claude_sockets_folder(Desk::data_folder() / "scratch", "x")
                        .filename()
                        .string()
                        .substr(0, 19);
  const auto socket_folders = [&] {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator{"/tmp"}) {
      if (entry.path().filename().string().starts_with(ours)) found.push_back(entry.path());
    }
    return found;
  };

  tutor->hold("connection");
  start_desk().send("test_agent_connection", {{"agent", agents::id(program().runner)}});
  ASSERT_TRUE(eventually([&] { return !tutor->prompts("connection").empty(); }, 60s)) << asked();
  EXPECT_THAT(socket_folders(), SizeIs(1));
  EXPECT_THAT(shared_sockets->left(), IsEmpty());
  // Nor in the learner's runtime folder, which it would take first.
  EXPECT_THAT(shared_sockets_under(sandbox() / "run"), IsEmpty());
  tutor->release("connection");
  EXPECT_TRUE(eventually([&] { return last_call().status == CallStatus::Succeeded; }, 60s));
  EXPECT_TRUE(eventually([&] { return socket_folders().empty(); }, 5s));
  EXPECT_THAT(shared_sockets->left(), IsEmpty());
  EXPECT_THAT(shared_sockets_under(sandbox() / "run"), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Programs, RealTutor, Values(claude, codex, gemini),
                         [](const TestParamInfo<Program>& info) { return info.param.name; });

}  // namespace
}  // namespace reva::test
