/*
 * Checks how the status text of the Claude and Codex command line tools becomes a sign-in kind,
 * and how that kind becomes one row per runner saying whether it may make videos. The parsers get
 * their text directly. Row tests mostly go through check_with, whose callbacks stand in for the
 * key lookup and the probe; one test uses check with installed scripts, so the real command, its
 * folder and its streams are covered too. The cache tests pass in their own times and a recording
 * check, so nothing waits.
 */
#include "agents/eligibility.hpp"

#include "base/text.hpp"
#include "fixture.hpp"

namespace reva::agents::eligibility {
namespace {

using namespace std::chrono_literals;

// Comparing the written JSON checks the kind, plan and detail together, including a plan that is
// null.
std::string written(const SignIn& sign_in) { return json::write(sign_in); }

TEST(ClaudeSignIn, ReadsTheStatusReport) {
  struct Case {
    std::string status;
    std::string sign_in;
  };
  // Keep a valid subscription first, because cases[0] is used again after the loop. The plan is
  // lowercased ("Max" gives "max"), and an apiKeySource of "none" counts as no key, while a named
  // source outranks the claude.ai method. A plan holding a space, or one of 33 letters, is not
  // accepted as a plan name.
  const std::vector<Case> cases{
      {R"({"loggedIn":true,"authMethod":"claude.ai","subscriptionType":"Max"})",
       R"({"kind":"subscription","plan":"max"})"},
      {R"({"loggedIn":true,"authMethod":"claude.ai","apiKeySource":"none","subscriptionType":"pro"})",
       R"({"kind":"subscription","plan":"pro"})"},
      {R"({"loggedIn":true,"authMethod":"claude.ai","apiKeySource":"ANTHROPIC_API_KEY"})",
       R"({"kind":"api-key"})"},
      {R"({"loggedIn":false})", R"({"kind":"signed-out"})"},
      {R"({"loggedIn":true,"authMethod":"claude.ai","subscriptionType":"pro plan"})",
       R"({"kind":"unknown","detail":"Vellacord couldn't find a Claude plan on this sign-in."})"},
      {R"({"loggedIn":true,"authMethod":"claude.ai","subscriptionType":")" + std::string(33, 'a') +
           R"("})",
       R"({"kind":"unknown","detail":"Vellacord couldn't find a Claude plan on this sign-in."})"},
      {R"({"loggedIn":true,"authMethod":"claude.ai","apiProvider":"bedrock","subscriptionType":"max"})",
       R"({"kind":"unknown","detail":"Claude Code goes through a gateway, and Vellacord can't tell how it bills."})"},
      {R"({"loggedIn":true,"authMethod":"api_key_helper"})", R"({"kind":"api-key"})"},
      {R"({"loggedIn":true})",
       R"({"kind":"unknown","detail":"Vellacord can't tell how Claude Code is signed in."})"},
      {"not json",
       R"({"kind":"unknown","detail":"Vellacord couldn't read Claude Code's sign-in status."})"},
  };
  for (const auto& [status, sign_in] : cases) {
    EXPECT_EQ(written(claude_sign_in(status, false)), sign_in) << status;
  }
  // The same report that gave the plan "max" gives "api-key" once the flag is true, so the flag
  // outranks whatever the tool says.
  EXPECT_EQ(written(claude_sign_in(cases[0].status, true)), R"({"kind":"api-key"})");
}

TEST(CodexSignIn, TheFirstTellingLineDecides) {
  // The unknown first line is skipped, and the indent and the CRLF around the telling line do no
  // harm. The plan is null because this line names none.
  EXPECT_EQ(written(codex_sign_in("warming up\n  Logged in using ChatGPT\r\n", false)),
            R"({"kind":"subscription","plan":null})");
  // Whatever follows the words "API key" is left out of the result.
  EXPECT_EQ(written(codex_sign_in("Logged in using an API key - sk-...", false)),
            R"({"kind":"api-key"})");
  EXPECT_EQ(written(codex_sign_in("Not logged in", false)), R"({"kind":"signed-out"})");
  EXPECT_EQ(written(codex_sign_in("Logged in using ChatGPT", true)), R"({"kind":"api-key"})");
  EXPECT_EQ(written(codex_sign_in("hello", false)),
            R"({"kind":"unknown","detail":"Vellacord couldn't read Codex's sign-in status."})");
}

class Eligibility : public WithRunner {
 protected:
  // The two streams are separate so that a test can put the status on either; timed_out keeps its
  // default here.
  static Probed answered(std::string output, std::string errors = "") {
    return {.captured = process::Captured{std::move(output), std::move(errors), 0}};
  }
};

TEST_F(Eligibility, GivesEveryRunnerARowInOrder) {
  // The scripts only have to exist for the tools to count as installed. The sign-in text comes
  // from the callback below.
  runner.claude_bin = test::install_script("claude", "exit 0").string();
  runner.codex_bin = test::install_script("codex", "exit 0").string();
  const auto rows = check_with(
      runner, [](RunnerId) { return false; },
      [](RunnerId id, const std::string&) {
        if (id == ClaudeCli) {
          return answered(R"({"loggedIn":true,"authMethod":"claude.ai","subscriptionType":"max"})");
        }
        // Codex's status is given on the error stream with empty output, so a reader of output
        // alone would miss it.
        return answered("", "Logged in using ChatGPT\n");
      });
  // Rows are looked up by position from here on, so the count must hold first, and a runner added
  // in between shifts these indexes.
  ASSERT_EQ(rows.size(), 13);
  EXPECT_EQ(rows[0].runner, ClaudeCli);
  EXPECT_TRUE(rows[0].eligible);
  EXPECT_EQ(rows[0].tiers.size(), 3);
  EXPECT_EQ(rows[1].tiers, std::vector{VideoTier::Template});
  EXPECT_EQ(rows[2].reason,
            "Vellacord can't read this tool's usage or limits, so it can't warn you or stop at "
            "your cap.");
  EXPECT_EQ(rows[4].runner, DeepseekApi);
  // An API runner is reported as "api-key" even though the first callback returns false for it as
  // well.
  EXPECT_EQ(written(rows[4].sign_in), R"({"kind":"api-key"})");
  EXPECT_EQ(rows[12].reason, "Ollama video recaps come later, after a device check.");
  // The first and last rows carry the same time, so one pass shares a single timestamp.
  EXPECT_EQ(rows[0].checked_at, rows[12].checked_at);
}

TEST_F(Eligibility, EveryFailureOfAProbeIsAReason) {
  runner.claude_bin = test::install_script("claude", "exit 0").string();
  // With no such program, "not installed" has to win over the probe, which would report a time-out
  // for Codex too.
  runner.codex_bin = "none";
  const auto rows = check_with(
      runner, [](RunnerId) { return false; },
      [](RunnerId, const std::string&) { return Probed{.timed_out = true}; });
  EXPECT_EQ(rows[0].reason,
            "Claude Code didn't answer its sign-in check in time. Videos need a subscription "
            "Vellacord can confirm.");
  EXPECT_EQ(rows[1].reason, "Codex is not installed.");
  EXPECT_TRUE(rows[1].tiers.empty());
}

TEST_F(Eligibility, ProbesTheAgentsOwnStatusCommand) {
  // The script leaves its arguments and its working folder in the home folder, where the test
  // reads them back after the check.
  runner.claude_bin =
      test::install_script("claude", R"(echo "$@" > "$HOME/asked"; pwd > "$HOME/folder"
echo '{"loggedIn":true,"authMethod":"claude.ai","subscriptionType":"team"}')")
          .string();
  runner.codex_bin = test::install_script("codex", "echo 'Not logged in' >&2").string();
  // Set before the check, because a key in this variable turns Codex's answer into a key sign-in,
  // as the end of this test shows.
  test::set_env("OPENAI_API_KEY", "");
  const auto rows = check(runner, probed_runners());
  EXPECT_EQ(written(rows[0].sign_in), R"({"kind":"subscription","plan":"team"})");
  EXPECT_EQ(rows[1].reason, "Sign in to Codex first.");
  EXPECT_EQ(text::trim(files::read(test::home() / "asked")), "auth status --json");
  // The probe runs in a folder of its own with "sign-in-" in its path, and the scratch folder must
  // be empty again afterwards.
  EXPECT_THAT(files::read(test::home() / "folder"), testing::HasSubstr("sign-in-"));
  EXPECT_TRUE(fs::is_empty(runner.scratch));

  // The script still says "Not logged in", yet the reason now speaks of the key: the variable
  // outranks the status.
  test::set_env("OPENAI_API_KEY", "sk-anything");
  EXPECT_EQ(check(runner, probed_runners())[1].reason,
            "Codex is signed in with an API key, so a video would be billed to that key. Sign in "
            "with ChatGPT to make videos.");
}

TEST(EligibilityCache, KeepsRowsForTenMinutesUnlessForced) {
  EligibilityCache cache;
  int checks = 0;
  const auto check_now = [&](const Runners&) {
    ++checks;
    return std::vector<VideoEligibility>(1);
  };
  const auto start = std::chrono::steady_clock::now();
  cache.get_at(start, false, {}, check_now);
  // 599.9 seconds is still fresh; at exactly 600 seconds the rows are stale and the count goes
  // from 1 to 2.
  cache.get_at(start + 599900ms, false, {}, check_now);
  EXPECT_EQ(checks, 1);
  cache.get_at(start + 600s, false, {}, check_now);
  EXPECT_EQ(checks, 2);
  // Same instant as the call before, so only the force flag can cause this third check.
  cache.get_at(start + 600s, true, {}, check_now);
  EXPECT_EQ(checks, 3);
}

TEST(EligibilityCache, ChecksTheSignInOfTheChosenRunnersOrOfEveryOneWhenAsked) {
  EligibilityCache cache;
  std::vector<Runners> probed;
  const auto check_now = [&](const Runners& runners) {
    probed.push_back(runners);
    return std::vector<VideoEligibility>(1);
  };
  const auto start = std::chrono::steady_clock::now();
  // A tutor of the learner's own, and a runner that makes no videos, run nothing.
  cache.get_at(start, false, {CustomCli, GroqApi}, check_now);
  // A runner chosen since is checked, with what was checked before while it is fresh.
  cache.get_at(start + 1s, false, {CodexCli}, check_now);
  // Codex was checked a second ago, so this call adds nothing to the recorded list.
  cache.get_at(start + 2s, false, {CodexCli}, check_now);
  cache.get_at(start + 3s, false, {ClaudeCli}, check_now);
  // Forcing ignores the empty choice and checks both tools, which is why the next call finds both
  // fresh.
  cache.get_at(start + 4s, true, {}, check_now);
  cache.get_at(start + 5s, false, {ClaudeCli, CodexCli}, check_now);
  // 696 seconds after the forced check everything is stale. Nothing is chosen, so the earlier
  // runners are not carried over and the check gets an empty list.
  cache.get_at(start + 700s, false, {}, check_now);
  EXPECT_EQ(probed, (std::vector<Runners>{
                        {}, {CodexCli}, {CodexCli, ClaudeCli}, {ClaudeCli, CodexCli}, {}}));
}

TEST_F(Eligibility, ARunnerNotAskedAboutRunsNoProgram) {
  runner.claude_bin = test::install_script("claude", "exit 0").string();
  runner.codex_bin = "none";
  int probes = 0;
  const auto rows = check_with(
      runner, [](RunnerId) { return false; },
      [&](RunnerId, const std::string&) {
        ++probes;
        return Probed{};
      },
      {});
  // Claude is installed here, so the empty list of runners to ask, the last argument above, is
  // what keeps its probe from running.
  EXPECT_EQ(probes, 0);
  EXPECT_EQ(rows[0].reason,
            "Vellacord checks how Claude Code is signed in once you choose it, or when you press "
            "recheck. Videos need a subscription Vellacord can confirm.");
  EXPECT_FALSE(rows[0].eligible);
  // What needs no program is told as ever.
  EXPECT_EQ(rows[1].reason, "Codex is not installed.");
}

}  // namespace
}  // namespace reva::agents::eligibility
