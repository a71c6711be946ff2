/*
 * Builds the arguments for `codex exec`, turns a finished run into an answer or an error, and
 * sorts Codex's messages by what they say. The prompt goes in on standard input, events come back
 * as JSON lines on standard output, and the final message is read from a file in the call's
 * folder. `codex_answer` looks for a usage limit first, then a failed exit, then the answer file.
 * Between tries, `drop_unknown_setting` edits the same argument list, and relies on each flag
 * being followed by its value as a separate argument.
 */
#include "agents/cli/codex.hpp"

#include "agents/process.hpp"
#include "base/incoming.hpp"
#include "base/lists.hpp"
#include "base/text.hpp"

namespace reva::agents::adapters {
namespace {

constexpr std::string_view answer_file = "last-message.txt";
constexpr std::size_t max_refusal_chars = 300;

/// Where the events left off.
struct Thread {
  std::optional<std::string> id;
  // Stays set when a later turn completes, so its presence alone does not mean that the run
  // failed.
  std::optional<std::string> last_error;
  /// Present once a turn has completed, even one that gave no counts.
  std::optional<Json> turn_usage;
};

Thread read_thread(std::string_view output) {
  Thread thread;
  for (const auto line : text::lines(output)) {
    const Json event = event_on(line);
    const auto type = json::text_at(event, "/type");
    if (type == "error" || type == "turn.failed") {
      // An error event without a message leaves the earlier message in place.
      if (auto message = codex_error(event)) thread.last_error = std::move(message);
    } else if (type == "thread.started") {
      thread.id = json::text_at(event, "/thread_id");
    } else if (type == "turn.completed") {
      // Each completed turn replaces the counts of the one before; they are not added up.
      thread.turn_usage.emplace(json::at(event, "/usage"));
    }
  }
  return thread;
}

// With no completed turn, a blank answer gives empty usage and any other an estimate. After a
// completed turn each missing count is filled in by itself: with 1200 input tokens reported and no
// output count, 1200 is kept, the output is estimated, and the whole is marked as estimated. A
// missing cached count becomes 0 without that mark.
Usage token_counts(const Thread& thread, const RunRequest& request, std::string_view answer) {
  if (!thread.turn_usage) return text::is_blank(answer) ? Usage{} : estimate(request, answer);
  const auto input = json::uint_at(*thread.turn_usage, "/input_tokens");
  const auto output = json::uint_at(*thread.turn_usage, "/output_tokens");
  return {.input_tokens = input.value_or(estimate_tokens(merged_prompt(request))),
          .output_tokens = output.value_or(estimate_tokens(answer)),
          .cached_tokens = json::uint_at(*thread.turn_usage, "/cached_input_tokens").value_or(0),
          .tokens_estimated = !input || !output};
}

/// The HTTP status an error names ("unexpected status 401 …", "last status: 429 …"). Only the
/// number after "status" counts: the address that follows may hold any digits in its port.
std::optional<unsigned> status_in(std::string_view error) {
  constexpr std::string_view word = "status";
  const auto said = text::lower(error);
  // Tries each "status" in turn until a number follows one. In "last status: 429 Too Many" the
  // colon and the space are stripped and 429 is read; in "statuses" no space follows the word, so
  // the search moves on.
  for (auto at = said.find(word); at != std::string::npos; at = said.find(word, at + 1)) {
    auto rest = std::string_view{said}.substr(at + word.size());
    if (rest.starts_with(':')) rest.remove_prefix(1);
    if (!rest.starts_with(' ')) continue;
    rest = text::trim_start(rest);
    // When the digits run to the end of the text, the search gives `npos` and `substr` takes all
    // that is left.
    if (const auto code =
            text::parse<unsigned>(rest.substr(0, rest.find_first_not_of("0123456789")))) {
      return code;
    }
  }
  return std::nullopt;
}

}  // namespace

Invocation codex_invocation(const CliCall& call) {
  std::vector<std::string> args{"exec", "--ignore-user-config", "--ephemeral"};
  // The shell's snapshot would hold the desk's whole environment, keys and all, in Codex's home.
  for (const auto* feature : {"multi_agent", "shell_tool", "shell_snapshot", "apps", "hooks"}) {
    // Flag and name are two arguments, not `--disable=name`; `drop_unknown_setting` finds them
    // only as neighbours.
    args.insert(args.end(), {"--disable", feature});
  }
  // The feature `multi_agent` now covers only the older tools that spawn agents; this takes all.
  for (const auto* setting :
       {"agents.enabled=false", R"(web_search="disabled")", R"(model_reasoning_effort="medium")"}) {
    args.insert(args.end(), {"-c", setting});
  }
  // `--json` makes standard output the event stream. Without it `read_thread` would find no error,
  // thread id or usage, and there would be no progress to report.
  args.insert(args.end(), {"--skip-git-repo-check", "--color", "never", "--sandbox", "read-only",
                           "--json", "--output-last-message", call.folder / answer_file});
  lists::append(args, call.model_arguments());
  // Tells Codex to read the prompt from standard input; the prompt is returned beside the
  // arguments.
  args.emplace_back("-");
  return {std::move(args), merged_prompt(call.request)};
}

AdapterResult codex_answer(const CliCall& call, const process::Captured& run) {
  const auto thread = read_thread(stdout_text(run));
  const bool metered = call.report_billing(cli_key_env(RunnerId::CodexCli));
  const auto& model = call.request.route.model;
  const auto usage_of = [&](std::string_view answer) {
    Usage usage = token_counts(thread, call.request, answer);
    usage.cli_session_id = thread.id;
    usage.metered = metered;
    return usage;
  };
  // Made with a blank answer for the failures below: counts from a completed turn are carried
  // along, but nothing is estimated for a run that completed none.
  const Spent spent{model, usage_of("")};

  // Comes before the exit status and the answer file, so a limit is reported as such however the
  // process ended.
  if (thread.last_error && codex_limit(*thread.last_error)) {
    throw GenError::stopped(StopKind::UsageLimit,
                            "Codex reached your plan's usage limit. " + *thread.last_error, spent);
  }
  if (!run.ok()) {
    // Its standard error opens with warnings; the events say what went wrong.
    if (thread.last_error && status_in(*thread.last_error) == 429U) {
      throw GenError::stopped(
          StopKind::ProviderFailed,
          "Codex was held back by a rate limit; wait a minute, then try again. " +
              *thread.last_error,
          spent);
    }
    if (thread.last_error) {
      throw GenError::stopped(StopKind::ProviderFailed, codex_ended(*thread.last_error), spent);
    }
    // Here no event explains the failure. If a turn did complete, the same text is thrown in an
    // error that can carry its usage.
    if (!thread.turn_usage) throw failure(run);
    throw GenError::stopped(StopKind::ProcessFailed, failure(run).what(), spent);
  }
  const auto answer = files::try_read(call.folder / answer_file);
  // A missing file or one with invalid text falls through to the errors below. A blank answer
  // passes here and is refused by `read_answer`.
  if (answer && unicode::is_valid(*answer)) return {*answer, model, usage_of(*answer)};
  if (!thread.last_error) throw GenError::unusable("Codex returned no final message file", spent);
  throw GenError::stopped(StopKind::ProviderFailed, codex_ended(*thread.last_error), spent);
}

bool drop_unknown_setting(Invocation& invocation, const process::Captured& run) {
  if (run.ok()) return false;
  auto& args = invocation.args;
  // Removes the first matching flag together with its value and returns at once, as erasing
  // invalidates the iterators. Gives false when no pair matches, which ends the retries.
  const auto drop = [&](std::string_view flag, const auto& matches) {
    for (auto at = args.begin(); at != args.end() && std::next(at) != args.end(); ++at) {
      if (*at == flag && matches(*std::next(at))) {
        args.erase(at, std::next(at, 2));
        return true;
      }
    }
    return false;
  };
  for (const auto line : text::lines(run.errors)) {
    if (const auto feature = text::split_once(line, "Unknown feature flag: ")) {
      const auto name = text::trim(feature->second);
      return drop("--disable", [&](std::string_view arg) { return arg == name; });
    }
    if (const auto field = text::split_once(line, "unknown configuration field `")) {
      const auto key = text::split_once(field->second, "`");
      if (!key) continue;
      // The key must be followed directly by `=`: `agents.enabled` matches `agents.enabled=false`,
      // while `agents` alone does not.
      return drop("-c", [&](std::string_view arg) {
        return arg.starts_with(key->first) && arg.substr(key->first.size()).starts_with('=');
      });
    }
  }
  return false;
}

// The nested message is preferred, and the top-level one is read only when there is no nested one.
// A blank message counts as none.
std::optional<std::string> codex_error(const Json& event) {
  const auto nested = json::text_at(event, "/error/message");
  return text::non_blank(nested ? nested : json::text_at(event, "/message"));
}

std::string codex_ended(std::string_view error) {
  // "unexpected status 401 Unauthorized: Incorrect API key provided: sk-…, url: …"
  if (status_in(error) == 401U) {
    // The error's own text is left out of this sentence, since it can quote the key, as in the
    // example above.
    return "Codex's key was refused (401). Check CODEX_API_KEY, or sign in again by running "
           "`codex login` in Terminal, then try again.";
  }
  return "Codex ended with an error: " + std::string(error);
}

bool codex_limit(std::string_view message) {
  // Compared in lower case, so "Usage limit reached" matches too.
  const auto said = text::lower(message);
  return said.contains("usage limit") || said.contains("out of credits") ||
         said.contains("spend cap");
}

std::optional<std::string> codex_refusal(std::string_view output) {
  for (const auto line : text::lines(output)) {
    const auto said = text::lower(line);
    if (said.contains("rejected by user approval settings") ||
        said.contains("writing outside of the project")) {
      // The match is made on a lowered copy, but the text reported comes from the line itself and
      // keeps its capitals. For a log line only what follows the first "error=" is used.
      const auto logged = text::split_once(line, "error=");
      // Masked before the cut, which could leave a password's end without its address.
      const auto refusal = incoming::report(text::trim(logged ? logged->second : line));
      return std::string{text::first_chars(refusal, max_refusal_chars)};
    }
  }
  return std::nullopt;
}

}  // namespace reva::agents::adapters
