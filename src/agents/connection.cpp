/*
 * Tests a runner by asking it for one fixed reply, and words the outcome for the learner. route_to
 * settles runner, model and command first, and what it refuses goes to the caller as an exception;
 * after that, a GenError from the call becomes a result with ok false and a detail from
 * connection_failure. The answer is judged by is_pong, so a runner that replies with something
 * else fails the test too.
 */
#include "agents/connection.hpp"

#include "base/text.hpp"
#include "storage/setup.hpp"

namespace reva::agents {
namespace {

using namespace std::chrono;

/// A runner named is tested as asked, as the setup tests the learner's choice before it is made.
Route route_to(const ConnectionTarget& target, const std::optional<Choice>& desk) {
  if (!target.agent && !desk) db::refuse_before_set_up();
  const Choice current = desk.value_or(Choice{.agent = {}, .model = {}});
  const auto agent = target.agent.value_or(current.agent);
  const auto runner = parse_runner(agent);
  if (!runner) throw Refusal("unknown runner: {}", text::quoted(agent));
  // The desk's model is carried over only when the runner is the same, since another runner may
  // not know it. With the desk on runner A and model m, a target naming A gets m and one naming B
  // gets B's default.
  const auto model =
      target.model.value_or(agent == current.agent ? current.model : default_model(*runner));
  return {*runner, effective_model(*runner, model), target.custom_bin.value_or(current.custom_bin)};
}

// Models do not always obey the requested format, so bare text passes too: " PONG " does, "pong!"
// does not.
bool is_pong(const RunResult& answer) {
  return (answer.json && json::text_at(*answer.json, "/status") == "pong") ||
         text::equal_ignoring_ascii_case(text::trim(answer.text), "pong");
}

}  // namespace

ConnectionTest test_connection(const Runner& runner, const std::optional<Choice>& desk,
                               const ConnectionTarget& target, const std::stop_token& stop) {
  const auto route = route_to(target, desk);
  const RunRequest request{.route = route,
                           .prompt = R"(Return exactly this JSON object: {"status":"pong"})",
                           .purpose = "connection-test",
                           .timeout = route.runner == RunnerId::OllamaApi ? 120s : 45s,
                           .max_output_tokens = 4096};
  ConnectionTest result{route.runner, route.model};
  // With no command there is nothing to start, and so no call to count as failed.
  if (route.runner == RunnerId::CustomCli && text::is_blank(route.custom_bin)) {
    result.detail =
        "No command is given for Custom CLI. Type the command that starts your agent, then test "
        "again.";
    return result;
  }
  const auto started = steady_clock::now();
  try {
    // Only a GenError becomes a result; another exception leaves the function.
    result.ok = is_pong(runner.run(request, std::nullopt, stop));
    result.detail =
        result.ok ? "Connection and selected model verified."
                  : "Runner answered, but did not return the expected connection-test response.";
  } catch (const GenError& error) {
    result.detail = connection_failure(route.runner, error);
  }
  // Taken after the catch, so a failed or timed-out call has its duration as well. Part
  // milliseconds are dropped.
  result.duration_ms = floor<milliseconds>(steady_clock::now() - started).count();
  return result;
}

std::string connection_failure(RunnerId runner, const GenError& error) {
  using enum RunnerId;
  // Lower-cased once, so the phrases searched for below must be in lower case. The specific cases
  // come before the general ones, and the error's own text is the fallback.
  const auto said = text::ascii_lower(error.what());
  // Both phrases are needed: an unknown option other than this one says nothing about isolated
  // calls.
  if (runner == ClaudeCli && said.contains("--safe-mode") && said.contains("unknown option")) {
    return "This Claude Code version does not support isolated study calls. Update Claude Code to "
           "version 2.1.169 or later, then test again.";
  }
  if (runner == CodexCli && said.contains("unexpected argument") &&
      said.contains("--ignore-user-config")) {
    return "This Codex CLI version does not support isolated study calls. Update Codex CLI, then "
           "test again.";
  }
  if (runner == CursorCli && said.contains("authentication required")) {
    return "Cursor Agent is installed but is not signed in. Run `cursor-agent login` in Terminal, "
           "then test again.";
  }
  if (runner == GeminiCli && (said.contains("projectidrequirederror") ||
                              said.contains("requires setting the google_cloud_project"))) {
    return "Gemini CLI's account requires a Google Cloud project. Set GOOGLE_CLOUD_PROJECT in your "
           "Gemini CLI environment (for example ~/.gemini/.env), then test again.";
  }
  if (runner == GeminiCli && said.contains("not running in a trusted directory")) {
    return "Gemini CLI refused to work in the desk's private study folder, which it does not "
           "trust. Update Gemini CLI to a version that honours GEMINI_CLI_TRUST_WORKSPACE, then "
           "test again.";
  }
  // The text is compared as well, so an error of this kind that carries its own message keeps it.
  // A runner without a program name also falls through to that text.
  if (error.variant() == GenError::Variant::BinaryNotFound &&
      std::string_view{error.what()} == GenError::binary_not_found().what()) {
    if (const auto name = program(runner)) {
      return fmt::format(
          "agent binary not found: {} runs `{}`, which is not on this computer's search path. "
          "Install it, or choose another tutor under Settings → Tutor.",
          label(runner), *name);
    }
  }
  if (error.variant() == GenError::Variant::TimedOut) {
    const std::string loading =
        kind(runner) == RunnerKind::Local ? " Local models may need time to load into memory." : "";
    return label(runner) +
           " did not finish the connection test in time. Check its authentication and model "
           "availability, then retry." +
           loading;
  }
  return error.what();
}

}  // namespace reva::agents
