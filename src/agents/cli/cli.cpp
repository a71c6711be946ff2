/*
 * Takes one request from building the command line to a parsed answer. `run_cli` makes the scratch
 * folder, asks the matching adapter for arguments, runs the agent and hands the captured output to
 * that agent's reader. While the agent works, each line it prints is read as an event, which can
 * report progress or, for Claude Code, end the call early. The scratch folder must last until the
 * answer is read, because Codex leaves its answer in a file there. A blank answer is thrown as an
 * error, never returned.
 */
#include "agents/cli/cli.hpp"

#include "agents/cli/claude.hpp"
#include "agents/cli/codex.hpp"
#include "agents/cli/custom.hpp"
#include "agents/cli/gemini.hpp"
#include "agents/process.hpp"
#include "base/error.hpp"
#include "base/lists.hpp"
#include "base/scope_exit.hpp"
#include "base/text.hpp"

namespace reva::agents::adapters {
namespace {

using enum RunnerId;

process::Command program(const CliCall& call) {
  const auto runner = call.request.route.runner;
  if (runner == CustomCli) return custom_command(call.request);
  const auto executable = call.runner.binary(runner);
  if (!executable) throw GenError::binary_not_found();
  return launch(runner, *executable);
}

Invocation invocation(const CliCall& call) {
  std::vector<std::string> args;
  switch (call.request.route.runner) {
    case ClaudeCli: return claude_invocation(call);
    case CodexCli: return codex_invocation(call);
    case CursorCli:
      args = {"-p", "--output-format", "text"};
      lists::append(args, call.model_arguments());
      args.push_back(merged_prompt(call.request));
      break;
    case GeminiCli: return gemini_invocation(call);
    // A custom command gets no arguments here: `program` has already put its words and the prompt
    // in the command. A runner that needs a prompt must have its own case above, or it is started
    // without one.
    default: break;
  }
  return {std::move(args)};
}

void report_progress(const CliCall& call, const Json& event) {
  const auto type = json::text_at(event, "/type");
  if (type == "turn.started") call.say("working");
  if (call.request.route.runner == ClaudeCli) {
    if (const auto news = claude_retry_news(event)) call.say(*news);
  }
  // One assistant event can hold several blocks, reported in order: a text block and then a
  // tool_use named "Read" give "drafting" and "tool Read".
  if (type != "assistant") return;
  for (const auto& block : json::items_at(event, "/message/content")) {
    const auto block_type = json::text_at(block, "/type");
    if (block_type == "text") call.say("drafting");
    if (block_type == "tool_use") {
      call.say("tool " + json::text_at(block, "/name").value_or("request"));
    }
  }
}

AdapterResult read_answer(const CliCall& call, const process::Captured& run) {
  const auto& route = call.request.route;
  const auto empty_answer = label(route.runner) + " returned an empty answer";
  if (route.runner == ClaudeCli || route.runner == CodexCli) {
    auto answer = route.runner == ClaudeCli ? claude_answer(call, run) : codex_answer(call, run);
    if (!text::is_blank(answer.text)) return answer;
    // The model and usage travel with the error, so what a blank answer cost is still known.
    throw GenError::unusable(empty_answer, {answer.model, answer.usage});
  }
  if (route.runner == GeminiCli) {
    auto answer = gemini_answer(call, run);
    if (text::is_blank(answer.text)) throw GenError::unparsable(empty_answer);
    return answer;
  }
  // The runners left here print plain text with no error events, so the exit status comes first;
  // otherwise the output of a failed run would pass for an answer. With no counts in the text,
  // usage is estimated.
  if (!run.ok()) throw failure(run);
  const auto answer = stdout_text(run);
  if (text::is_blank(answer)) throw GenError::unparsable(empty_answer);
  return {answer, route.model, estimate(call.request, answer)};
}

/// Why the call must end now, though the agent is still at work.
std::optional<GenError> cut_short(const CliCall& call, const Json& event,
                                  std::chrono::milliseconds time_left) {
  if (call.request.route.runner == ClaudeCli) return claude_refusal(call, event, time_left);
  return std::nullopt;
}

/// Runs the agent once, ending it early when its output shows that it cannot succeed.
process::Captured attempt(const CliCall& call, const Invocation& invocation,
                          const std::stop_token& stop) {
  auto command = program(call);
  lists::append(command.args, invocation.args);
  command.folder = call.folder;
  command.environment = invocation.environment;
  // What the agent leaves in the temporary folder, such as a report of a failed request with its
  // prompt in it, goes with the call's own folder.
  command.environment["TMPDIR"] = call.folder.string();

  std::stop_source ending;
  // Joins the caller's stop and an early verdict in the one token that the run watches. If the
  // caller has already asked to stop, the callback runs here at once, before the agent is started.
  const std::stop_callback stopped{stop, [&] { ending.request_stop(); }};
  const auto deadline = std::chrono::steady_clock::now() + call.request.timeout;
  std::optional<GenError> verdict;
  const auto watch = [&](std::string_view line) {
    const auto event = event_on(line);
    // Rounded down, so the time left is not overstated: 1999.6 ms counts as 1999.
    const auto time_left =
        std::chrono::floor<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // A retry that the call ends before is no wait to report.
    if (!verdict && (verdict = cut_short(call, event, time_left))) ending.request_stop();
    if (!verdict) report_progress(call, event);
  };
  // Copied now, because the command is moved away below and the handler still needs the program's
  // path.
  const auto started = command.program;
  try {
    return capture_output(std::move(command), {.input = invocation.input,
                                               .limit = call.request.timeout,
                                               .on_line = watch,
                                               .stop = ending.get_token()});
  } catch (const Stopped&) {
    // Both kinds of stop arrive as `Stopped`. The verdict replaces it only when the caller did not
    // ask to stop as well; the caller's own stop wins.
    if (verdict && !stop.stop_requested()) throw *verdict;
    throw;
  } catch (const GenError& failure) {
    // The learner's program was found, so what keeps it from starting is in the file itself.
    using enum GenError::Variant;
    const bool unstarted = failure.variant() == BinaryNotFound || failure.variant() == Io;
    if (unstarted && call.request.route.runner == CustomCli) {
      // When the file itself shows no reason, the first error goes on unchanged.
      if (auto why = unrunnable(started)) throw std::move(*why);
    }
    throw;
  }
}

}  // namespace

AdapterResult run_cli(const Runner& runner, const RunRequest& request, std::string_view call_id,
                      const std::stop_token& stop) {
  const files::Scratch scratch{runner.scratch, call_id};
  std::optional<ClaudeSockets> sockets;
  if (request.route.runner == ClaudeCli) sockets.emplace(runner.scratch, call_id);
  const CliCall call{runner, request, scratch.path(), sockets ? sockets->path() : scratch.path()};
  // Declared last, so it runs first on leaving, by return or by throw, while `call` and the
  // folders it names still exist.
  const ScopeExit forget{[&] {
    if (request.route.runner == GeminiCli) forget_gemini_call(call.folder);
  }};

  auto asked = invocation(call);
  auto run = attempt(call, asked, stop);
  // Each try takes out one setting that the installed Codex does not know.
  while (request.route.runner == CodexCli && drop_unknown_setting(asked, run)) {
    // The loop ends because each round has removed a flag and its value from `asked`; once nothing
    // matches, the failed run goes to `read_answer`.
    run = attempt(call, asked, stop);
  }
  return read_answer(call, run);
}

process::Command launch(RunnerId runner, std::string executable) {
  if (runner != ClaudeCli) return {std::move(executable)};
  // The word after the script becomes `$0` and the executable `$1`, so arguments appended later
  // join `"$@"` with their spaces and quotes intact. `exec` replaces the shell, so the agent keeps
  // its process id and receives its signals directly.
  return {"/bin/sh", {"-c", R"(exec "$@")", "vellacord-claude", std::move(executable)}};
}

}  // namespace reva::agents::adapters
