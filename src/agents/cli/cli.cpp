#include "agents/cli/cli.hpp"

#include "agents/cli/claude.hpp"
#include "agents/cli/codex.hpp"
#include "agents/process.hpp"
#include "base/lists.hpp"
#include "base/text.hpp"

namespace reva::agents::adapters {
namespace {

using enum RunnerId;

/// The learner's command with its placeholders filled. Without "{prompt}", the prompt comes last.
process::Command custom_command(const RunRequest& request) {
  const auto words = command_words(request.route.custom_bin);
  const auto program = process::resolve(words.front());
  if (!program) throw GenError::binary_not_found();

  process::Command command{*program};
  const auto prompt = merged_prompt(request);
  bool prompt_placed = false;
  for (const auto& word : std::span{words}.subspan(1)) {
    const auto with_model = text::replace_all(word, "{model}", request.route.model);
    prompt_placed |= with_model.contains("{prompt}");
    command.args.push_back(text::replace_all(with_model, "{prompt}", prompt));
  }
  if (!prompt_placed) command.args.push_back(prompt);
  return command;
}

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
    case GeminiCli:
      args = {"-p", merged_prompt(call.request)};
      lists::append(args, call.model_arguments());
      break;
    default: break;
  }
  return {std::move(args)};
}

void report_progress(const CliCall& call, const Json& event) {
  const auto type = json::text_at(event, "/type");
  if (type == "turn.started") call.say("working");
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
    throw GenError::unusable(empty_answer, {answer.model, answer.usage});
  }
  if (!run.ok()) throw failure(run);
  const auto answer = stdout_text(run);
  if (text::is_blank(answer)) throw GenError::unparsable(empty_answer);
  return {answer, route.model, estimate(call.request, answer)};
}

}  // namespace

AdapterResult run_cli(const Runner& runner, const RunRequest& request, std::string_view call_id,
                      const std::stop_token& stop) {
  const files::Scratch scratch{runner.scratch, call_id};
  const CliCall call{runner, request, scratch.path()};

  auto command = program(call);
  auto [args, input] = invocation(call);
  lists::append(command.args, args);
  command.folder = scratch.path();
  const auto watch = [&](std::string_view line) { report_progress(call, event_on(line)); };
  return read_answer(call, capture_output(std::move(command), {.input = std::move(input),
                                                               .limit = request.timeout,
                                                               .on_line = watch,
                                                               .stop = stop}));
}

process::Command launch(RunnerId runner, std::string executable) {
  if (runner != ClaudeCli) return {std::move(executable)};
  return {"/bin/sh", {"-c", R"(exec "$@")", "vellacord-claude", std::move(executable)}};
}

}  // namespace reva::agents::adapters
