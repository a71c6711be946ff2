/*
 * Runs shell scripts under the agents' names through the real runner, then checks what the agent
 * was given and what the runner made of its output. A test installs a script, runs a request, and
 * reads back the notes that the script left in the test's home, the progress lines in `said` and
 * the call's row in the store. Notes are overwritten by the next run, so a test reads them before
 * it runs again. The last tests, under `AgentOutput`, start no process: they hand errors and agent
 * output straight to `connection_failure` and the adapters.
 */
#include "agents/cli/claude.hpp"
#include "agents/cli/codex.hpp"
#include "agents/connection.hpp"
#include "base/text.hpp"
#include "fixture.hpp"
#include "system/processes/child.hpp"

namespace reva::agents {
namespace {

using namespace std::chrono_literals;
using namespace testing;

// The scripts and the tests meet in files under the test's home: `args`, `input`, `folder`,
// `environment` and `sockets` from the common preamble, and `child`, `trust` or `policy` where a
// script writes them itself.
class CommandLine : public WithRunner {
 protected:
  /// Every agent becomes one that notes its arguments, input, folder and environment, and then
  /// runs `script`.
  static void install(std::string_view script) {
    // `tutor` is the program that the custom commands name; the others are the names the built-in
    // runners look for. All get the same script, so a fallback to another agent would run as well
    // and leave its own row.
    for (const auto* name : {"claude", "codex", "cursor-agent", "gemini", "tutor"}) {
      test::install_script(name, fmt::format(R"(
printf '%s|' "${{0##*/}}" "$@" > "$HOME/args"; cat > "$HOME/input"; pwd > "$HOME/folder"
env > "$HOME/environment"
[ -z "$CLAUDE_CODE_TMPDIR" ] || ls -ld "$CLAUDE_CODE_TMPDIR" | sed 's/ .*//' > "$HOME/sockets"
{})",
                                             script));
    }
  }

  static std::string prints(std::string_view lines) {
    // The quotes around END keep the shell from expanding `$`, backslashes or backticks, so JSON
    // comes out exactly as written. A line that is just END would cut it short.
    return fmt::format("cat <<'END'\n{}\nEND\n", lines);
  }

  /// Gemini CLI's report of a failed request, and its exit, whose status is the code's low byte.
  static std::string gemini_error(int code, std::string_view message) {
    // The shell keeps only eight bits of an exit status, so 401 ends as 145, 429 as 173 and 500 as
    // 244; the full code is found only in the JSON on the error output. The JSON stands in single
    // quotes, so a message with an apostrophe would break the script.
    return fmt::format(R"(printf '%s\n' '{}' >&2; exit {})",
                       json::write(Json{{"error", {{"message", message}, {"code", code}}}}),
                       code & 0xff);
  }

  // Gives the file as it stands, with the newline that `pwd` or `echo` put at its end; callers
  // trim where that matters.
  static std::string noted(std::string_view what) { return files::read(test::home() / what); }

  // Needs a script that wrote its background process's id to `child` before the call ended. Tests
  // poll this through `eventually`, because a killed process may take a moment to disappear.
  static bool background_child_runs() {
    // Linux has `/proc`, where the state letter follows the program's name in parentheses, so `) Z
    // ` marks a zombie. Without this look, a killed child still waiting to be reaped would count
    // as running.
    const auto stat = files::try_read(fs::path{"/proc"} / text::trim(noted("child")) / "stat");
    // An orphan that nobody has reaped yet is dead all the same.
    if (stat) return !stat->contains(") Z ");
    // Reached when there is no stat file: either the process is gone or the system has no `/proc`,
    // as on macOS.
    return process::is_running(*text::parse<pid_t>(text::trim(noted("child"))));
  }

  // Checked after every test of this fixture, so a call must remove its folder in the scratch
  // folder however it ended: answered, failed, timed out or stopped. A scratch folder that was
  // never made passes too.
  void TearDown() override {
    EXPECT_TRUE(!fs::exists(runner.scratch) || fs::is_empty(runner.scratch));
  }
};

// The stream holds a line that is no JSON, which must be passed over, and an answer with prose
// around its JSON, from which `result.json` keeps just the object.
TEST_F(CommandLine, ClaudeIsIsolatedAndItsStreamIsRead) {
  install(prints(R"({"type":"system","subtype":"init","model":"opus-5","apiKeySource":"none"}
not an event
{"type":"assistant","message":{"content":[{"type":"tool_use","name":"WebFetch"},{"type":"text"}]}}
{"type":"rate_limit_event","rate_limit_info":{"status":"allowed","utilization":0.5}}
{"type":"result","result":"Here: {\"a\":1}","total_cost_usd":0.25,"session_id":"s","num_turns":2,)"
                 R"("usage":{"input_tokens":10,"output_tokens":5,"cache_read_input_tokens":100,)"
                 R"("cache_creation_input_tokens":20}})"));
  // The key is set, yet the row below says `metered` is false: the agent's own report,
  // `apiKeySource` "none", outweighs what the environment suggests.
  test::set_env("ANTHROPIC_API_KEY", "unused");
  auto asked = request(ClaudeCli, "opus");
  asked.owner_key = "german";
  const auto result = run(asked);

  // The system prompt travels as an argument and the prompt itself through the input. The two bars
  // after `--tools` are an empty argument: without web access, the list of tools is given as empty
  // rather than left out.
  EXPECT_EQ(noted("args"),
            "claude|-p|--safe-mode|--no-session-persistence|--effort|medium|--output-format|"
            "stream-json|--verbose|"
            "--max-turns|25|--model|opus|--append-system-prompt|Be brief.|--tools||"
            "--disallowedTools|Bash,Edit,Write,NotebookEdit|");
  EXPECT_EQ(noted("input"), "Teach.");
  EXPECT_EQ(text::trim(noted("folder")), (runner.scratch / result.call_id).string());
  const std::vector<std::string> isolating{"DISABLE_TELEMETRY=1",
                                           "CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC=1",
                                           "TMPDIR=" + (runner.scratch / result.call_id).string()};
  // Only a subset is compared, since the environment also holds whatever else the test process
  // passes on.
  EXPECT_THAT(text::lines(noted("environment")), IsSupersetOf(isolating));
  // Its sockets go in a folder of the call's own whose path is short enough for a socket's, or it
  // would put them in the shared temporary folder; the folder goes with the call.
  const auto environment = noted("environment");
  // The newline in front ties the match to the start of a line, so a longer variable name that
  // ends the same way is not taken for it.
  const auto variable = text::split_once(environment, "\nCLAUDE_CODE_TMPDIR=");
  ASSERT_TRUE(variable);
  const fs::path sockets{std::string{text::split_once(variable->second, "\n")->first}};
  EXPECT_EQ(sockets.parent_path(), fs::temp_directory_path());
  EXPECT_LT(sockets.string().size(), 84);
  // The script listed the folder while the call ran, which is the only time it can be seen: by the
  // next check it is gone. The mode gives access to its owner alone.
  EXPECT_EQ(noted("sockets"), "drwx------\n");
  EXPECT_FALSE(fs::exists(sockets));
  EXPECT_EQ(json::write(result.json), R"({"a":1})");
  // `ElementsAre` wants exactly these lines in this order, so the line that is no event and the
  // rate limit event must add nothing to what the learner sees.
  EXPECT_THAT(said.copy(), ElementsAre("Claude Code · opus · generation",
                                       "Claude Code · tool WebFetch", "Claude Code · drafting",
                                       MatchesRegex("Claude Code · finished in [0-9]+\\.[0-9]s")));

  Json row = json::to_value(last_call());
  EXPECT_EQ(row["id"], result.call_id);
  // These three differ from run to run; without them the rest of the row can be compared whole, so
  // a field added to the row fails this test until it is listed here.
  for (const auto* varying : {"id", "started_at", "duration_ms"}) row.erase(varying);
  // Claude counts cached tokens apart from its input, and the row adds them up: 10 + 100 + 20 =
  // 130. The 20 written to the cache come without a breakdown and are put under five minutes. The
  // model is `opus-5`, as the agent reported, not the `opus` that was asked for.
  EXPECT_EQ(row, json::parse(R"({
      "runner":"claude-cli","model":"opus-5","purpose":"generation","owner_key":"german",
      "metered":false,"status":"succeeded","cost_usd":0.25,"input_tokens":130,"output_tokens":5,
      "cached_tokens":100,"cache_write_5m_tokens":20,"cache_write_1h_tokens":0,
      "tokens_estimated":false,"error_kind":null,"fallback_of":null,"cli_session_id":"s",
      "num_turns":2,"rate_limit":{"status":"allowed","window":null,"resets_at":null,
      "utilization":0.5,"overage_status":null,"using_overage":false}})"));

  // The same request with web access must both offer the two tools and allow them.
  asked.web = true;
  run(asked);
  EXPECT_THAT(noted("args"),
              HasSubstr("|--allowedTools|WebSearch,WebFetch|--tools|WebSearch,WebFetch|"));
}

// Codex's answer is taken from the file named by `--output-last-message`, not from its events. The
// script writes to a relative path, which works because it runs in the call's own folder.
TEST_F(CommandLine, CodexIsIsolatedAndAnswersInAFile) {
  install(prints(R"({"type":"thread.started","thread_id":"t"}
{"type":"turn.started"}
{"type":"turn.completed","usage":{"input_tokens":1200,"cached_input_tokens":1000,"output_tokens":80}})") +
          "printf 'The answer' > last-message.txt");
  const auto result = run(request(CodexCli, "default"));

  // The model "default" adds no model option, so Codex picks its own. The final `-` is the
  // argument that makes it read the prompt from its input.
  EXPECT_EQ(
      noted("args"),
      "codex|exec|--ignore-user-config|--ephemeral|--disable|multi_agent|--disable|shell_tool|"
      "--disable|shell_snapshot|--disable|apps|--disable|hooks|-c|agents.enabled=false|-c|web_"
      "search=\"disabled\"|-c|"
      "model_reasoning_effort=\"medium\"|--skip-git-repo-check|--color|never|--sandbox|"
      "read-only|--json|--output-last-message|" +
          (runner.scratch / result.call_id / "last-message.txt|-|").string());
  // No option carries the system prompt here, so it goes ahead of the prompt with a blank line
  // between.
  EXPECT_EQ(noted("input"), "Be brief.\n\nTeach.");
  EXPECT_EQ(result.text, "The answer");
  EXPECT_THAT(said.copy(), Contains("Codex · working"));
  const auto row = last_call();
  // Unlike Claude's, Codex's 1200 input tokens already include the 1000 cached ones, so nothing is
  // added.
  EXPECT_EQ(std::tie(row.input_tokens, row.output_tokens, row.cached_tokens, row.cli_session_id),
            std::tuple(1200U, 80U, 1000U, "t"));
  // Codex reports no price. The cost stays unset, which is not the same as a cost of zero.
  EXPECT_FALSE(row.cost_usd);
}

// The prompt `$(x)` must arrive as those four characters; a command line passed through a shell
// would try to run `x`.
TEST_F(CommandLine, PlainAgentsTakeThePromptAsAnArgument) {
  install("echo ' Hello '");
  // For Gemini, "default" drops `--model`; in a custom command `{model}` becomes an empty argument
  // instead, seen as `-m||`. A custom command without `{prompt}` gets the prompt as an added last
  // argument; with it, the prompt goes in place and nothing is added. Quotes in the command group
  // words, so `'a b'` is one argument.
  const std::pair<Route, std::string> cases[]{
      {{CursorCli, "m1"}, "cursor-agent|-p|--output-format|text|--model|m1|Be brief.\n\n$(x)|"},
      {{GeminiCli, "m1"},
       "gemini|-p|Be brief.\n\n$(x)|--output-format|json|--policy|CALL/tools.toml|--model|m1|"},
      {{GeminiCli, "default"},
       "gemini|-p|Be brief.\n\n$(x)|--output-format|json|--policy|CALL/tools.toml|"},
      {{CustomCli, "default", "tutor -m {model}"}, "tutor|-m||Be brief.\n\n$(x)|"},
      {{CustomCli, "m1", "tutor -m {model}"}, "tutor|-m|m1|Be brief.\n\n$(x)|"},
      {{CustomCli, "m1", "tutor --ask={prompt} 'a b'"}, "tutor|--ask=Be brief.\n\n$(x)|a b|"}};
  for (const auto& [route, args] : cases) {
    const auto result = run({.route = route, .prompt = "$(x)", .system = "Be brief."});
    EXPECT_EQ(result.text, " Hello \n");
    // The call's folder has a new name on each run, so it is replaced by CALL before comparing.
    EXPECT_EQ(text::replace_all(noted("args"), (runner.scratch / result.call_id).string(), "CALL"),
              args);
    EXPECT_EQ(noted("input"), "");
    const auto row = last_call();
    // These agents gave no figures, so tokens are estimated from the text, at about four
    // characters each, rounded up: the prompt's 9 + 2 + 4 = 15 characters make 4 and the answer's
    // 8 make 2.
    EXPECT_EQ(std::tie(row.input_tokens, row.output_tokens, row.tokens_estimated),
              std::tuple(4U, 2U, true));
  }
}

TEST_F(CommandLine, ThePromptACustomCommandIsGivenAfterAnOptionIsNoSecret) {
  // The command ends in an option that names a key; the prompt the desk appends is not its value.
  install(R"(printf '%s' "$2")");
  // The script prints its second argument, the first being `--api-key`. If the prompt were taken
  // for the key's value, masking would have changed the answer.
  const auto result = run({.route = {CustomCli, "m1", "tutor --api-key"},
                           .prompt = "Teach the cut-off test.",
                           .system = "Be brief."});
  EXPECT_EQ(result.text, "Be brief.\n\nTeach the cut-off test.");
}

TEST_F(CommandLine, ARunOnAnApiKeyIsAnnouncedAndCountsAgainstTheBudget) {
  install(prints(R"({"type":"result","is_error":true,"total_cost_usd":2})"));
  test::set_env("ANTHROPIC_API_KEY", "k");
  test::set_env("CODEX_API_KEY", "k");
  // Neither run reports where its key came from, so the variable in the environment decides that
  // the call is metered. Claude must come last: the checks after the loop read its row.
  for (const auto id : {CodexCli, ClaudeCli}) {
    EXPECT_THROW(run(request(id)), GenError);
    EXPECT_TRUE(last_call().metered);
  }
  // The run failed, but the cost in its result is kept, so that money spent on a failed call still
  // counts.
  EXPECT_EQ(last_call().cost_usd, 2);
  EXPECT_FALSE(last_call().input_tokens);
  EXPECT_THAT(said.copy(),
              IsSupersetOf({"Codex · billed to an API key (CODEX_API_KEY), not a plan",
                            "Claude Code · billed to an API key (ANTHROPIC_API_KEY), not a plan"}));
}

// A tutor that repeats the key it was given, in its errors or its log, shows none of it.
TEST_F(CommandLine, AKeyThatATutorRepeatsIsMasked) {
  test::set_env("CODEX_API_KEY", "Vx8k Q2m%Lp9");
  // The key is repeated on both outputs: in an event, which could reach the progress lines, and in
  // the error text, which ends up in the failure's message.
  install(R"(echo "{\"type\":\"turn.started\",\"key\":\"$CODEX_API_KEY\"}"
echo "the key $CODEX_API_KEY was refused" >&2; exit 1)");
  const auto failure = failure_of(request(CodexCli));
  EXPECT_THAT(failure, HasSubstr("the key *** was refused"));
  // The piece looked for comes after the key's space, so masking that stopped at the first space
  // would be caught.
  for (const auto& line : said.copy()) EXPECT_THAT(line, Not(HasSubstr("Q2m"))) << line;
}

TEST_F(CommandLine, ARunOnAnApiKeyWhoseOutputWasNeverReadIsAPaidCallOfUnknownCost) {
  test::set_env("ANTHROPIC_API_KEY", "k");
  test::set_env("CODEX_API_KEY", "k");
  auto hung = request(ClaudeCli);
  hung.timeout = 1s;
  // The first case announces its key and then hangs past its second of time; the second fails
  // before any report. Both are metered at an unknown cost. Cursor has no key set here, so its
  // failure is not metered.
  const std::tuple<RunRequest, std::string, bool> cases[]{
      {hung, R"(echo '{"type":"system","subtype":"init","apiKeySource":"ANTHROPIC_API_KEY"}'
sleep 600)",
       true},
      {request(CodexCli), "echo broke >&2; exit 1", true},
      {request(CursorCli), "echo broke >&2; exit 1", false}};
  for (const auto& [asked, script, paid] : cases) {
    install(script);
    EXPECT_THROW(run(asked), GenError);
    const auto row = last_call();
    EXPECT_EQ(std::tie(row.metered, row.cost_usd), std::tuple(paid, std::nullopt)) << script;
  }
  // Of the three rows, the two that are metered without a cost wait to be acknowledged.
  EXPECT_THAT(store::month_summary(database).unacknowledged, SizeIs(2));

  install(R"(echo '{"type":"turn.started"}'; sleep 600)");
  std::stop_source source;
  // The stop is asked for from within the feed, so it comes in the middle of the call, not before
  // it starts.
  runner.feed = execution_log::Feed{[&](const execution_log::Reported& reported) {
    if (reported.line.ends_with("working")) source.request_stop();
  }};
  EXPECT_THROW(runner.run(request(ClaudeCli), std::nullopt, source.get_token()), Stopped);
  const auto stopped = last_call();
  EXPECT_EQ(std::tie(stopped.status, stopped.metered), std::tuple(CallStatus::Interrupted, true));

  // The key is still set, so `metered` must depend on the agent having been started as well as on
  // the key.
  fs::remove(test::sandbox() / "bin/claude");
  EXPECT_EQ(failure_of(request(ClaudeCli)), "agent binary not found");
  EXPECT_FALSE(last_call().metered) << "nothing ran, so nothing was billed";
}

/// The start of a program built for a machine that this one is not: an ELF header for
/// another processor on Linux, and any ELF one on macOS.
std::string foreign_program() {
  std::string header{"\177ELF\2\1\1"};
  // Zeros fill the rest of the header, so bytes 18 and 19, where ELF keeps the processor, exist
  // before they are set.
  header.resize(64, '\0');
  // A processor no desk is built for.
  header[18] = '\x01';
  header[19] = '\x7f';
  return header;
}

// A custom tutor that is there but cannot be started says why, and what to do about it.
TEST_F(CommandLine, ACustomTutorThatCannotStartSaysWhy) {
  // Each file has a single fault, so that each message can have only one cause: this one lacks the
  // right to run, while those below have it and fail on their first line or their format.
  const auto plain = test::sandbox_file("plain.py", "print('hi')\n", fs::perms::owner_read);
  const auto orphan =
      test::sandbox_file("orphan.py", "#!/missing/python9 -u\nprint('hi')\n", fs::perms::owner_all);
  const auto windows =
      test::sandbox_file("crlf.sh", "#!/bin/sh\r\necho hi\r\n", fs::perms::owner_all);
  const auto bare = test::sandbox_file("bare.sh", "echo hi\n", fs::perms::owner_all);
  const auto foreign = test::sandbox_file("foreign", foreign_program(), fs::perms::owner_all);
  const auto folder = (test::sandbox() / "tutors").string();
  files::make_folders(folder);
  const auto pipe = (test::sandbox() / "tutor-pipe").string();
  const test::PipeLetGo let_go{pipe};
  // `fs::permissions` throws if nothing is at the path, so the pipe must exist by now. With the
  // right to run in place, the refusal has to come from the kind of file.
  fs::permissions(pipe, fs::perms::owner_all);
  // Each command is paired with the advice expected after the common "agent binary not found: ".
  // The last has no slash, so it is looked up on the search path instead of being taken as a path.
  const std::pair<std::string, std::string> cases[]{
      {pipe, fmt::format("{} is a named pipe, not a file. Give the path of a program in the "
                         "command.",
                         pipe)},
      {"/dev/null",
       "/dev/null is a device, not a file. Give the path of a program in the command."},
      {plain, fmt::format("{0} is not executable. Make it so with `chmod +x {0}`, or put its "
                          "interpreter first in the command, as in `python3 {0}`.",
                          plain)},
      {orphan, fmt::format("{} starts with `#!/missing/python9 -u`, but /missing/python9 cannot "
                           "be run. Install it, or correct the file's first line.",
                           orphan)},
      {windows, fmt::format("{} has Windows line endings (CRLF): its first line `#!/bin/sh` ends "
                            "in a carriage return, which the system reads as part of the program "
                            "it names. Save the file with Unix line endings (LF).",
                            windows)},
      {bare,
       fmt::format("{0} has no `#!` line to say which program runs it. Put one first, as in "
                   "`#!/bin/sh`, or put its interpreter first in the command, as in `sh {0}`.",
                   bare)},
      {foreign, fmt::format("{} is a program built for another kind of machine. Install the build "
                            "of it made for this one.",
                            foreign)},
      {folder,
       fmt::format("{} is a folder. Give the path of the program in it in the command.", folder)},
      {folder + "/gone",
       fmt::format("{}/gone does not exist. Correct the path in the command.", folder)},
      {"unheard-of",
       "no program named \"unheard-of\" is on the search path. Give its full path "
       "in the command."}};
  for (const auto& [command, why] : cases) {
    auto asked = request(CustomCli);
    // The added option shows that only the command's first word is examined and named in the
    // message.
    asked.route.custom_bin = command + " --ask";
    EXPECT_EQ(failure_of(asked), "agent binary not found: " + why) << command;
    EXPECT_EQ(last_call().error_kind, "executable-missing");
  }
}

// An exit status of zero does not make a call succeed: an empty answer, a missing final result or
// output that is not UTF-8 still fails it, and a reported error decides the kind.
TEST_F(CommandLine, EveryFailureHasItsTextAndItsRow) {
  // Some failures put this in front of their reason; `m1` is the model of the request.
  const std::string unusable = "provider returned an unusable response (m1): ";
  // Agent, script, kind, message. The error output is preferred to the standard one, which is used
  // when the former is blank. Colour codes, and warnings with the lines that continue them, are
  // dropped. A death by signal counts as status -1, and 2000 digits are cut to 1200. A 429 is told
  // by its words: a daily quota or a plan's limit becomes `usage-limit`, a per-minute limit stays
  // `provider-failed`. In `a\377` the bad byte is number 1, as bytes are counted from 0.
  const std::tuple<RunnerId, std::string, std::string, std::string> cases[]{
      {CursorCli, "echo out; echo why >&2; exit 3", "process-failed",
       "agent exited with status 3: why"},
      {CursorCli,
       R"(printf '\033[33mWARNING: an old terminal\033[0m\n  and more\nit failed: Error: \033[31mcause\033[0m\n' >&2; exit 3)",
       "process-failed", "agent exited with status 3: it failed: Error: cause"},
      {CustomCli, R"(printf 'Warning: slow\n- so it goes\nNo key\n' >&2; exit 3)", "process-failed",
       "agent exited with status 3: No key"},
      {GeminiCli,
       R"(printf 'Warning: no colours\nError when talking to the API\n{\n "error": {"message":)"
       R"( "{\\"error\\":{\\"message\\":\\"API key not valid\\"}}", "code": 400}\n}\n' >&2; exit 41)",
       "provider-failed",
       "Gemini CLI's key was refused (400). Check GEMINI_API_KEY, or sign in again by running "
       "`gemini` in Terminal, then try again. API key not valid"},
      {GeminiCli, gemini_error(401, "Unauthorized."), "provider-failed",
       "Gemini CLI's key was refused (401). Check GEMINI_API_KEY, or sign in again by running "
       "`gemini` in Terminal, then try again. Unauthorized."},
      {GeminiCli, gemini_error(429, "You have exhausted your daily quota on this model."),
       "usage-limit",
       "Gemini CLI reached your daily usage limit. You have exhausted your daily quota on this "
       "model."},
      {GeminiCli, gemini_error(429, "Resource has been exhausted (e.g. check quota)."),
       "provider-failed",
       "Gemini CLI was held back by a rate limit; wait a minute, then try again. Resource has "
       "been exhausted (e.g. check quota)."},
      {GeminiCli, gemini_error(500, "Internal error"), "provider-failed",
       "Gemini CLI ended with an error: Internal error (500)"},
      {GeminiCli, prints(R"({"session_id":"s","response":" "})"), "invalid-response",
       "could not parse agent output: Gemini CLI returned an empty answer"},
      {GeminiCli, "echo out; echo ' ' >&2; kill -9 $$", "process-failed",
       "agent exited with status -1: out"},
      {GeminiCli, "printf %02000d 0; exit 1", "process-failed",
       "agent exited with status 1: " + std::string(1200, '0')},
      {CustomCli, "echo", "invalid-response",
       "could not parse agent output: Custom CLI returned an empty answer"},
      {CustomCli, R"(printf 'a\377')", "invalid-response",
       "could not parse agent output: agent output was not UTF-8: invalid sequence at byte 1"},
      {ClaudeCli, R"(printf '{"type":"result","result":"cut o')", "invalid-response",
       "could not parse agent output: Claude returned no final result envelope"},
      {ClaudeCli, "echo crash >&2; exit 2", "process-failed", "agent exited with status 2: crash"},
      {ClaudeCli, prints(R"({"result":" "})"), "invalid-response",
       unusable + "Claude Code returned an empty answer"},
      {ClaudeCli, prints(R"({"result":"","is_error":true,"api_error_status":429})"), "usage-limit",
       "Claude Code reached your plan's usage limit."},
      {ClaudeCli,
       prints(R"({"result":"API Error: Request rejected (429) · Per-minute Rate Limit",)"
              R"("is_error":true,"api_error_status":429})"),
       "provider-failed",
       "Claude Code was held back by a rate limit; wait a minute, then try again. API Error: "
       "Request rejected (429) · Per-minute Rate Limit"},
      // A 429 whose own words deny the plan's limit, also past a refusing report, is told as the
      // words stand; one whose words name the limit stays the limit.
      {ClaudeCli,
       prints(R"j({"result":"API Error: Server is temporarily limiting requests (not your )j"
              R"j(usage limit)","is_error":true,"api_error_status":429})j"),
       "provider-failed",
       "Claude Code ended with an error: API Error: Server is temporarily limiting requests (not "
       "your usage limit)"},
      {ClaudeCli,
       prints(R"({"type":"rate_limit_event","status":"rejected"})"
              "\n"
              R"({"result":"Busy: this isn’t a usage limit.","api_error_status":429})") +
           "exit 1",
       "provider-failed", "Claude Code ended with an error: Busy: this isn’t a usage limit."},
      {ClaudeCli,
       prints(R"({"result":"Claude AI usage limit reached|1767225600","is_error":true,)"
              R"("api_error_status":429})"),
       "usage-limit",
       "Claude Code reached your plan's usage limit. Claude AI usage limit reached|1767225600"},
      {ClaudeCli, prints(R"({"result":"You’ve hit your limit ","subtype":"error_budget"})"),
       "usage-limit", "Claude Code reached your plan's usage limit. You’ve hit your limit"},
      {ClaudeCli,
       prints(R"({"type":"rate_limit_event","status":"rejected"})"
              "\n"
              R"({"result":"a"})") +
           "exit 1",
       "usage-limit", "Claude Code reached your plan's usage limit. a"},
      {ClaudeCli, prints(R"({"result":"a","subtype":"error_max_budget_usd"})"), "budget-stop",
       "Claude Code stopped at its spending cap."},
      {ClaudeCli, prints(R"({"type":"result","subtype":"error_max_turns","errors":["a",1,"b"]})"),
       "max-turns", "Claude Code reached its turn limit. a b"},
      {ClaudeCli, prints(R"({"result":"Sign in","is_error":true})"), "provider-failed",
       "Claude Code ended with an error: Sign in"},
      {CodexCli, prints(R"({"type":"error","message":"Out of Credits"})") + "exit 1", "usage-limit",
       "Codex reached your plan's usage limit. Out of Credits"},
      {CodexCli, prints(R"({"type":"turn.failed","error":{"message":" down "}})"),
       "provider-failed", "Codex ended with an error: down"},
      {CodexCli,
       "echo 'WARNING: proceeding' >&2; " +
           prints(R"({"type":"error","message":"Reconnecting... 1/5"}
{"type":"turn.failed","error":{"message":"unexpected status 401 Unauthorized: bad key, url: http://127.0.0.1:43429/v1/responses"}})") +
           "exit 1",
       "provider-failed",
       "Codex's key was refused (401). Check CODEX_API_KEY, or sign in again by running `codex "
       "login` in Terminal, then try again."},
      {CodexCli,
       prints(
           R"({"type":"error","message":"exceeded retry limit, last status: 429 Too Many Requests"})") +
           "exit 1",
       "provider-failed",
       "Codex was held back by a rate limit; wait a minute, then try again. exceeded retry limit, "
       "last status: 429 Too Many Requests"},
      {CodexCli, "true", "invalid-response", unusable + "Codex returned no final message file"}};
  for (const auto& [id, script, kind, message] : cases) {
    install(script);
    EXPECT_EQ(failure_of(request(id)), message);
    EXPECT_EQ(last_call().status, CallStatus::Failed) << script;
    EXPECT_EQ(last_call().error_kind, kind) << script;
    // `said` keeps growing over the cases, so only its last line belongs to this one.
    EXPECT_EQ(said.copy().back(), label(id) + " · " + kind);
  }
}

TEST_F(CommandLine, GeminiIsTrustedInItsFolderAndItsReportIsRead) {
  install(R"(echo "$GEMINI_CLI_TRUST_WORKSPACE" > "$HOME/trust"
cat <<'END'
{
  "session_id": "s1",
  "response": "The answer",
  "stats": {"models": {
    "flash-lite": {"tokens": {"prompt": 30, "candidates": 7, "cached": 0, "thoughts": 0},
                   "roles": {"utility_router": {}}},
    "pro": {"tokens": {"prompt": 60, "candidates": 14, "cached": 20, "thoughts": 5},
            "roles": {"main": {}}}}}
}
END)");
  const auto result = run(request(GeminiCli));
  EXPECT_EQ(text::trim(noted("trust")), "true");
  // Two models took part. The answer is credited to the one with the `main` role, although the
  // router's model is listed first.
  EXPECT_EQ(std::tie(result.text, result.model), std::tuple("The answer", "pro"));
  const auto row = last_call();
  // Tokens are summed over both models, with thoughts counted as output: 30 + 60 = 90 in, 7 + 0 +
  // 14 + 5 = 26 out, and 0 + 20 = 20 cached.
  EXPECT_EQ(std::tie(row.input_tokens, row.output_tokens, row.cached_tokens, row.tokens_estimated,
                     row.cli_session_id),
            std::tuple(90U, 26U, 20U, false, "s1"));
}

TEST_F(CommandLine, ClaudeEndsAtOnceWhereItsRetriesCannotHelp) {
  const std::pair<std::string, std::string> cases[]{
      {R"({"type":"system","subtype":"api_retry","attempt":1,"error_status":401,"error":"authentication_failed"})",
       "Claude Code's sign-in was refused (401)."},
      // The next try would come after the call's end.
      {R"({"type":"system","subtype":"api_retry","attempt":2,"retry_delay_ms":24992,"error_status":429,"error":"rate_limit"})",
       "Claude Code was held back by a rate limit; wait a minute, then try again. Its next try "
       "would have come in 25 s, after the call's time was up."}};
  for (const auto& [event, message] : cases) {
    // The child's id is written before the events, as the runner may end the script as soon as it
    // reads one. `wait` keeps the script from ending by itself.
    install(fmt::format(R"(sleep 600 & echo $! > "$HOME/child"
echo '{{"type":"system","subtype":"init","apiKeySource":"ANTHROPIC_API_KEY"}}'
echo '{}'
wait)",
                        event));
    auto asked = request(ClaudeCli);
    // The second case announces a retry in 24992 ms, told as 25 s, which is past these 20 seconds.
    // The limit of 10 s below shows that the call ended on the event and not on its timeout.
    asked.timeout = 20s;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THAT(failure_of(asked), StartsWith(message));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    EXPECT_EQ(last_call().error_kind, "provider-failed");
    EXPECT_TRUE(test::eventually([] { return !background_child_runs(); }));
    // This has to be checked before the retry below, which does add such a line to `said`.
    EXPECT_THAT(said.copy(), Not(Contains(HasSubstr("trying again"))));
  }

  // A retry that comes in time is waited for, and the learner sees what it waits for.
  install(R"(echo '{"type":"system","subtype":"api_retry","retry_delay_ms":500,"error_status":429}'
sleep 0.5; echo '{"type":"result","result":"{}"}')");
  // A wait of 500 ms fits in the call's time, so the agent is left to finish; the line shows it as
  // 1 s, not 0.
  EXPECT_EQ(run(request(ClaudeCli)).text, "{}");
  EXPECT_THAT(said.copy(),
              Contains("Claude Code · held back by a rate limit; trying again in 1 s"));
}

TEST_F(CommandLine, CodexGoesOnWithoutTheFeaturesItDoesNotKnow) {
  install(R"(case "$*" in
  *multi_agent*) echo 'Error: Unknown feature flag: multi_agent' >&2; exit 1 ;;
  *agents.enabled*) echo 'Error: unknown configuration field `agents.enabled` for -c' >&2; exit 1 ;;
esac
echo '{"type":"turn.completed","usage":{"input_tokens":1,"output_tokens":1}}'
printf 'Fine' > last-message.txt)");
  // Takes three starts: the first is refused for `multi_agent`, the second, now without it, for
  // `agents.enabled`, and the third answers. The notes are the third's, and the features that were
  // not refused must still be turned off in it.
  EXPECT_EQ(run(request(CodexCli)).text, "Fine");
  EXPECT_THAT(noted("args"), AllOf(Not(HasSubstr("multi_agent")), Not(HasSubstr("agents.")),
                                   HasSubstr("|--disable|shell_tool|")));
}

TEST_F(CommandLine, AMissingAgentIsNotFound) {
  for (const auto id : {ClaudeCli, CodexCli, CursorCli, GeminiCli, CustomCli}) {
    EXPECT_THAT(failure_of(request(id)), StartsWith("agent binary not found"));
    EXPECT_EQ(last_call().error_kind, "executable-missing");
  }
  install("true");
  // Nothing is at this path, so the `codex` on the search path is used in its place.
  runner.codex_bin = "/moved/codex";
  EXPECT_TRUE(runner.binary(CodexCli));
  // The word "none" turns Codex off even though the program is installed.
  runner.codex_bin = "none";
  EXPECT_FALSE(runner.binary(CodexCli));
}

TEST_F(CommandLine, AHungAgentIsKilledWithItsChildren) {
  // The script waits on its child, so killing the script alone would leave the child running for
  // ten minutes.
  install(R"(sleep 600 & echo $! > "$HOME/child"; wait)");
  auto asked = request(GeminiCli);
  asked.timeout = 2500ms;
  EXPECT_EQ(failure_of(asked), "agent timed out after 2.5s");
  EXPECT_EQ(last_call().error_kind, "timeout");
  EXPECT_TRUE(test::eventually([] { return !background_child_runs(); }));
}

TEST_F(CommandLine, AFloodingAgentIsKilledWithItsChildren) {
  // Each line is 8000 zeros and a newline, so the 16 MiB are passed after some 2097 lines. The raw
  // string needs its own delimiter, since the script contains a parenthesis followed by a quote.
  install(R"sh(sleep 600 & echo $! > "$HOME/child"; yes "$(printf %08000d 0)")sh");
  EXPECT_EQ(failure_of(request(ClaudeCli)), "io error: agent output exceeded 16 MiB");
  EXPECT_EQ(last_call().error_kind, "io-failed");
  EXPECT_TRUE(test::eventually([] { return !background_child_runs(); }));
}

TEST_F(CommandLine, CodexKeepsNoShellSnapshotAfterATimeOutOrAStop) {
  // As Codex does: it writes its snapshot at the start, and removes it only when asked to end.
  install(R"(snapshot="$HOME/.codex/shell_snapshots/call.sh"; mkdir -p "${snapshot%/*}"
trap 'rm "$snapshot"; exit 143' TERM; env > "$snapshot"
echo '{"type":"turn.started"}'; sleep 600 & wait)");
  // The script removes its snapshot only on SIGTERM; SIGKILL cannot be trapped, so a runner that
  // began with it would leave the file behind. The sleep runs in the background because a shell
  // handles a trap at once during `wait`, but not while a foreground command runs.
  auto timed_out = request(CodexCli);
  timed_out.timeout = 1s;
  EXPECT_EQ(failure_of(timed_out), "agent timed out after 1s");
  EXPECT_THAT(test::files_under(test::home() / ".codex"), IsEmpty());

  std::stop_source source;
  runner.feed = execution_log::Feed{[&](const execution_log::Reported& reported) {
    if (reported.line.ends_with("working")) source.request_stop();
  }};
  // A stop must end the agent in the same way as a timeout does, and leave no snapshot either.
  EXPECT_THROW(runner.run(request(CodexCli), std::nullopt, source.get_token()), Stopped);
  EXPECT_THAT(test::files_under(test::home() / ".codex"), IsEmpty());
}

TEST_F(CommandLine, GeminiHasOnlyTheToolsOfItsCallAndItsRecordOfTheCallGoes) {
  // As Gemini CLI does, it keeps the call under a project named after the call's folder.
  install(R"(project="$HOME/.gemini/tmp/${PWD##*/}"; mkdir -p "$project/chats"
pwd > "$project/.project_root"; echo said > "$project/chats/session-1.jsonl"
mkdir -p "$HOME/.gemini/tmp/other"; echo /elsewhere > "$HOME/.gemini/tmp/other/.project_root"
while [ "$1" != --policy ]; do shift; done; cp "$2" "$HOME/policy"
echo '{"session_id":"s","response":"Fine"}')");
  auto asked = request(GeminiCli);
  EXPECT_EQ(run(asked).text, "Fine");
  // The script copied the policy while it ran, as the file goes with the call's folder. Without
  // web access, the two web tools are denied along with `invoke_agent`.
  EXPECT_EQ(noted("policy"),
            "[[rule]]\ntoolName = [\"invoke_agent\", \"google_web_search\", \"web_fetch\"]\n"
            "decision = \"deny\"\npriority = 900\n");
  EXPECT_THAT(text::lines(noted("environment")), Contains("GEMINI_TELEMETRY_ENABLED=false"));
  // The call's project folder is removed and `other`, whose `.project_root` names another place,
  // is kept: a cleanup that emptied the whole folder would fail here.
  EXPECT_THAT(files::names_in(test::home() / ".gemini/tmp"), ElementsAre("other"));

  asked.web = true;
  run(asked);
  // With web access, only `invoke_agent` remains denied.
  EXPECT_THAT(noted("policy"), HasSubstr(R"(toolName = ["invoke_agent"])"));
}

TEST_F(CommandLine, AStoppedCallEndsItsAgentAndItsRowAndTakesNoFallback) {
  // The child's id is noted before the event that sets off the stop; the other way round, the
  // script could be killed before it had written the id.
  install(R"(sleep 600 & echo $! > "$HOME/child"; echo '{"type":"turn.started"}'; wait)");
  std::stop_source source;
  runner.feed = execution_log::Feed{[&](const execution_log::Reported& reported) {
    if (reported.line.ends_with("working")) source.request_stop();
  }};
  // A fallback is given and its script is installed, so the single row below proves that a stop,
  // unlike a failure, is not passed on to another agent.
  EXPECT_THROW(runner.run(request(CodexCli), Route{GeminiCli, "m1"}, source.get_token()), Stopped);
  EXPECT_THAT(calls(), ElementsAre(Field(&store::CallSummary::status, CallStatus::Interrupted)));
  EXPECT_TRUE(test::eventually([] { return !background_child_runs(); }));
}

// A helper that the tutor left running holds the output open; the tutor's answer is taken all the
// same, a few seconds after the tutor ended, and the helper goes with the call.
TEST_F(CommandLine, AHelperThatKeepsTheOutputOpenDoesNotHoldBackTheAnswer) {
  // The sleep inherits the script's output, so the runner sees no end of file when the script
  // exits and cannot use that alone as the sign that the answer is complete.
  install(R"(sleep 600 & echo $! > "$HOME/child"; printf 'The answer')");
  auto asked = request(CustomCli);
  // The answer must come within 15 s, well before this timeout, so it cannot be the timeout that
  // releases it.
  asked.timeout = 30s;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(run(asked).text, "The answer");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 15s);
  EXPECT_TRUE(test::eventually([] { return !background_child_runs(); }));
}

TEST(AgentOutput, AFailedConnectionTestGivesAdviceWhereThereIsSome) {
  // The last case has no advice of its own and falls back to the error's plain text.
  const std::tuple<RunnerId, GenError, std::string> cases[]{
      {GeminiCli,
       GenError::exited(55, "Gemini CLI is not running in a trusted directory. To proceed…"),
       "Gemini CLI refused to work in the desk's private study folder"},
      {GeminiCli, GenError::exited(1, "ProjectIdRequiredError"), "requires a Google Cloud project"},
      {OllamaApi, GenError::timed_out(120s), "Ollama did not finish the connection test in time."},
      {CodexCli, GenError::exited(1, "a cause"), "agent exited with status 1: a cause"}};
  for (const auto& [runner, error, advice] : cases) {
    EXPECT_THAT(connection_failure(runner, error), HasSubstr(advice));
  }
  // Only a model on this machine has to be loaded first.
  EXPECT_THAT(connection_failure(OllamaApi, GenError::timed_out(120s)),
              EndsWith("Local models may need time to load into memory."));
  // The whole message is compared, so the sentence about loading a local model must not slip into
  // these.
  for (const auto runner : {ClaudeCli, CodexCli, GeminiCli}) {
    EXPECT_EQ(connection_failure(runner, GenError::timed_out(45s)),
              label(runner) +
                  " did not finish the connection test in time. Check its authentication and "
                  "model availability, then retry.");
  }
}

TEST(AgentOutput, ARefusalOnExtraUsageIsNoStop) {
  // Wraps the bare details under the key they have in Claude's `rate_limit_event`.
  const auto stopped = [](std::string_view info) {
    return adapters::limit_stopped({{"rate_limit_info", json::parse(info)}});
  };
  // A rejection stops the call only if extra usage is not carrying it; either of the two field
  // names can say that it is. A mere warning is no stop.
  EXPECT_TRUE(stopped(R"({"status":"rejected","isUsingOverage":false})"));
  EXPECT_FALSE(stopped(R"({"status":"rejected","isUsingOverage":true})"));
  EXPECT_FALSE(stopped(R"({"status":"rejected","overageInUse":true})"));
  EXPECT_FALSE(stopped(R"({"status":"allowed_warning"})"));
}

TEST(AgentOutput, FiguresOutOfRangeAreUnknown) {
  // A negative cost is dropped, and so is a turn count of 4294967296, one more than 32 bits can
  // hold. As 2.5 is no whole number of tokens, the output is estimated from the text instead:
  // `abcdé` makes 2, and the figures are marked as estimated.
  const auto usage =
      adapters::claude_usage(json::parse(R"({"total_cost_usd":-1,"num_turns":4294967296,
      "usage":{"input_tokens":1,"output_tokens":2.5,"cache_creation_input_tokens":9,
               "cache_creation":{"ephemeral_1h_input_tokens":9}}})"),
                             "", "abcdé", false);
  EXPECT_FALSE(usage.cost_usd || usage.num_turns);
  EXPECT_EQ(std::tie(usage.output_tokens, usage.tokens_estimated), std::tuple(2U, true));
  // All 9 tokens written to the cache are listed as one-hour ones, which leaves 9 - 9 = 0 for five
  // minutes.
  EXPECT_EQ(std::tie(usage.cache_write_5m_tokens, usage.cache_write_1h_tokens), std::tuple(0U, 9U));
}

TEST(AgentOutput, ARefusedActionIsQuotedWithoutItsLogPrefix) {
  // The quote starts after `error=` and ends with its line; the spaces and the carriage return
  // around it are trimmed.
  EXPECT_EQ(adapters::codex_refusal("fine\r\nWARN error= Writing outside of the project \r\nmore"),
            "Writing outside of the project");
  // Other errors are no refusal and give nothing, even with the same prefix.
  EXPECT_FALSE(adapters::codex_refusal("error=something else"));
  // Masked before the cut, which falls inside the password.
  const auto long_password = adapters::codex_refusal(
      "error=writing outside of the project through http://learner:" + std::string(300, 'p') +
      "SECRET@proxy:3128");
  // Cutting first would lose the `@` that marks where the password ends, and a run of its letters
  // would be left in the quote.
  EXPECT_FALSE(long_password->contains("ppp")) << *long_password;
}

}  // namespace
}  // namespace reva::agents
