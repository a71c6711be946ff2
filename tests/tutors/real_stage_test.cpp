// A video stage run by the real Claude Code, at the version of package-lock.json beside this file,
// through the desk's own stage runner against the loopback model server, in a network with nothing
// but loopback. The test `tutors_install` puts the program into the build folder first.

#include <optional>
#include <thread>

#include <gmock/gmock.h>

#include "agents/cli/claude.hpp"
#include "agents/job/run.hpp"
#include "agents/store/usage.hpp"
#include "base/scope_exit.hpp"
#include "base/text.hpp"
#include "model_server.hpp"
#include "private_network.hpp"
#include "support/database.hpp"
#include "support/sandbox.hpp"
#include "support/tutor.hpp"
#include "tutors.hpp"

namespace reva::test {
namespace {

using namespace std::chrono_literals;
using namespace testing;
using agents::RunnerId;
using agents::job::JobSpec;
using agents::job::JsonStage;
using agents::job::StageRun;
using agents::job::Stopped;

class RealClaudeStage : public Test {
 protected:
  void SetUp() override {
    if (const auto why = enter_private_network()) GTEST_SKIP() << *why;
    ASSERT_TRUE(sees_only_loopback());
    ASSERT_TRUE(files::exists(programs() / ".installed-lock.json"))
        << "The test tutors_install has not put the programs into " << programs();
    shared_sockets.emplace();
    if (const auto& why = shared_sockets->missing()) GTEST_SKIP() << *why;
    server.emplace();
    tutor.emplace();
    seeded_database();
    for (const auto* name : {"node", "claude"}) install_program(name);
    // A stage takes none of the desk's variables but the home: it runs on the learner's own
    // sign-in to a plan, which here is one with the loopback server.
    files::make_folders(home() / ".claude");
    files::write_whole(home() / ".claude/settings.json",
                       json::write(Json{{"env",
                                         {{"ANTHROPIC_BASE_URL", server->origin()},
                                          {"CLAUDE_CODE_OAUTH_TOKEN", "sk-ant-oat01-test"}}}}));
  }

  /// A JSON stage in a take's folder of its own.
  static JobSpec stage() {
    const auto folder = sandbox() / "take";
    files::make_folders(folder / ".vellacord");
    files::write_whole(folder / ".vellacord/stage.md", "# Stage\n\nAnswer with the JSON asked.\n");
    files::write_whole(folder / ".vellacord/answer.schema.json", R"({"type": "object"})");
    auto spec = JobSpec::make(
        RunnerId::ClaudeCli, "video.plan", "session:study-1", folder, "claude-sonnet-5-5",
        JsonStage{folder / ".vellacord/answer.schema.json", folder / ".vellacord/stage.md"},
        R"(Return exactly this JSON object: {"status":"pong"})");
    spec.usd_cap = 1.0;
    spec.overall = 120s;
    return spec;
  }

  static agents::store::CallSummary last_call() {
    return agents::store::recent(Desk::database_file()).at(0);
  }

  std::optional<SharedSockets> shared_sockets;
  std::optional<ModelServer> server;
  std::optional<Tutor> tutor;
  const agents::Runner runner{.claude_bin = (sandbox() / "bin/claude").string(),
                              .scratch = sandbox() / "scratch",
                              .db = Desk::database_file()};
};

// Claude Code moves its sockets to the shared temporary folder when the folder it is given has too
// long a path.
TEST_F(RealClaudeStage, KeepsItsSocketsInAFolderOfItsOwnWhateverTheTemporaryFolder) {
  use_long_temporary_folder();
  tutor->hold("connection");
  auto [stop, receiver] = agents::job::StopSignal::make();
  std::optional<StageRun> run;
  std::jthread running{[&] {
    try {
      run = agents::job::run({.env = agents::job::desk_environment()}, runner, stage(), receiver,
                             [](const agents::job::JobEvent&) {});
    } catch (const std::exception& failure) {
      ADD_FAILURE() << failure.what();
    }
  }};
  const ScopeExit answer{[&] { tutor->release("connection"); }};
  ASSERT_TRUE(eventually([&] { return !tutor->prompts("connection").empty(); }, 60s))
      << text::join(server->asked(), "\n");

  const auto sockets = agents::adapters::claude_sockets_folder(runner.scratch, last_call().id);
  EXPECT_THAT(shared_sockets_under(sockets), Not(IsEmpty()));
  EXPECT_THAT(shared_sockets->left(), IsEmpty());
  // Nor in the learner's runtime folder, which it would take first.
  EXPECT_THAT(shared_sockets_under(sandbox() / "run"), IsEmpty());
  tutor->release("connection");
  running.join();
  ASSERT_TRUE(run);
  const auto* stopped = std::get_if<Stopped>(&run->outcome);
  EXPECT_EQ(stopped, nullptr) << stopped->words;
  EXPECT_EQ(last_call().status, agents::store::CallStatus::Succeeded);
  EXPECT_FALSE(fs::exists(sockets));
  EXPECT_THAT(shared_sockets->left(), IsEmpty());
  EXPECT_THAT(shared_sockets_under(sandbox() / "run"), IsEmpty());
  // Nor, as for a lesson, a queue of its telemetry in the learner's home.
  EXPECT_THAT(files_under(home() / ".claude/telemetry"), IsEmpty());
}

}  // namespace
}  // namespace reva::test
