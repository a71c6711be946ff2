/*
 * Runs a model call on the chosen runner, keeps its ledger row and falls back once on another
 * runner. Runner::run makes an Attempt for each try; the attempt opens its row, sends the request
 * to a command-line or API adapter, and closes the row on success, stop or failure before anything
 * leaves it. Runner's other methods find installed programs, read settings on short read-only
 * connections and write to the feed.
 */
#include "agents/runner.hpp"

#include <chrono>

#include "agents/api/api.hpp"
#include "agents/cli/agent.hpp"
#include "agents/cli/cli.hpp"
#include "agents/store/ledger.hpp"
#include "base/incoming.hpp"
#include "storage/config.hpp"
#include "storage/setup.hpp"
#include "system/processes/programs.hpp"
#include "system/tasks.hpp"

namespace reva::agents {
namespace {

using namespace std::chrono;
using store::CallStatus;

/// One try on one runner, and one row of the ledger.
class Attempt {
 public:
  // Keeps references to the runner and the request, so both must outlive the attempt.
  Attempt(const Runner& runner, const RunRequest& request, std::string call_id)
      : runner_(runner), request_(request), call_id_(std::move(call_id)) {}

  RunResult run(const std::optional<std::string>& fallback_of, const std::stop_token& stop) {
    // Both checks come before the row is opened: a call stopped beforehand or given a bad model
    // name leaves no trace in the ledger.
    throw_if_stopped(stop);
    if (!valid_model(request_.route.model)) {
      throw GenError::provider_api("invalid model identifier");
    }
    if (runner_.db) store::begin(*runner_.db, call_id_, request_, fallback_of);
    started_ = steady_clock::now();
    say(fmt::format("{} · {}", request_.route.model, request_.purpose));

    RunResult result{answer(stop), call_id_, request_.route.runner};
    // The tutor's words enter the desk here, whatever the desk makes of them: cleaned of every
    // secret it was handed before they are read, shown or stored.
    result.text = incoming::work(result.text);
    for (auto& call : result.tool_calls) incoming::work(call.args);
    // Records the model that the adapter reported, which need not be the one requested.
    result.duration_ms = finish({CallStatus::Succeeded, result.model, result.usage});
    say(fmt::format("finished in {:.1f}s", static_cast<double>(result.duration_ms) / 1000));
    // Read once the row is closed, so a reply without usable JSON still counts as a call that
    // succeeded.
    if (request_.json) result.json = parse_json(result.text);
    return result;
  }

 private:
  /// However the call fails, its row is closed: a running one would keep the budget shut.
  AdapterResult answer(const std::stop_token& stop) const {
    try {
      return dispatch(stop);
    } catch (const Stopped&) {
      // A stop is passed on as it came. Runner::run catches GenError alone, so a stopped call does
      // not go on to the fallback.
      finish({CallStatus::Interrupted, request_.route.model, unread_spend(), "interrupted"});
      throw;
    } catch (const GenError& error) {
      fail(error);
    } catch (const std::exception& error) {
      // Any other exception becomes a GenError too, which lets Runner::run consider the fallback.
      fail(GenError::io(error.what()));
    }
  }

  AdapterResult dispatch(const std::stop_token& stop) const {
    const auto runner = request_.route.runner;
    // Refused before any program or request starts. As a ProviderApi error it is recorded without
    // usage.
    if (!request_.tools.empty() && !takes_tools(runner)) {
      throw GenError::provider_api(label(runner) + " does not expose application tool calls");
    }
    if (kind(runner) == RunnerKind::Cli) {
      return adapters::run_cli(runner_, request_, call_id_, stop);
    }
    // Takes the Local kind as well as Api, so Ollama is called this way too.
    return api::run(runner_, request_, stop);
  }

  [[noreturn]] void fail(const GenError& error) const {
    store::Outcome outcome{CallStatus::Failed, request_.route.model};
    outcome.error_kind = error.kind();
    // Usage that came with the error is preferred to a guess, along with the model that it was
    // spent on.
    if (const auto* spent = error.spent()) {
      outcome.model = spent->model;
      outcome.usage = spent->usage;
    } else if (error.variant() != GenError::Variant::BinaryNotFound &&
               error.variant() != GenError::Variant::ProviderApi) {
      // Neither a missing program nor a refusal lets the agent start.
      outcome.usage = unread_spend();
    }
    finish(std::move(outcome));
    say(error.kind());
    throw error;
  }

  /// An agent that bills the key in the desk's environment may have spent on it before it ended
  /// without a word of its usage: such a call is a paid one of unknown cost, not a free one.
  std::optional<Usage> unread_spend() const {
    if (!adapters::cli_key_env(request_.route.runner)) return std::nullopt;
    return Usage{.metered = true};
  }

  /// Returns how many milliseconds the call took.
  std::uint64_t finish(store::Outcome outcome) const {
    // Whole milliseconds, rounded down, on a clock that changes to the system time do not move:
    // 1999.7 ms is recorded as 1999.
    outcome.duration_ms = floor<milliseconds>(steady_clock::now() - started_).count();
    if (runner_.db) store::finish_as(*runner_.db, call_id_, outcome);
    return outcome.duration_ms;
  }

  void say(std::string_view news) const { runner_.say(request_.route.runner, news); }

  const Runner& runner_;
  const RunRequest& request_;
  const std::string call_id_;
  steady_clock::time_point started_;
};

// Another model on the same runner is no fallback. A storage failure rules one out too, since the
// second attempt would write to the same ledger.
bool may_fall_back(const RunRequest& request, const Route& fallback, const GenError& error) {
  return fallback.runner != request.route.runner && !request.is_video_stage() &&
         !store::is_storage_failure(error);
}

}  // namespace

RunResult Runner::run(const RunRequest& request, const std::optional<Route>& fallback,
                      const std::stop_token& stop) const {
  // Kept out here because the fallback's row names the failed call by this id.
  const auto call_id = new_call_id();
  std::string first_failure;
  try {
    return Attempt{*this, request, call_id}.run(std::nullopt, stop);
  } catch (const GenError& error) {
    if (!fallback || !may_fall_back(request, *fallback, error)) throw;
    // Copied because the error is gone once the handler ends, and the message is needed if the
    // fallback fails too.
    first_failure = error.what();
  }

  const auto first = label(request.route.runner);
  const auto second = label(fallback->runner);
  feed.say(fmt::format("{} failed; using configured fallback {}", first, second));
  // Only the route differs: the fallback gets the same tools, purpose and JSON demand, and fails
  // if its runner takes no tools.
  RunRequest retry = request;
  retry.route = *fallback;
  try {
    return Attempt{*this, retry, new_call_id()}.run(call_id, stop);
  } catch (const GenError& error) {
    // Joins both messages under one ProviderApi error, so a caller can no longer tell the two
    // original kinds apart.
    throw GenError::provider_api(
        fmt::format("{} failed ({}); configured fallback {} also failed ({})", first, first_failure,
                    second, error.what()));
  }
}

std::optional<std::string> Runner::binary(RunnerId runner) const {
  switch (runner) {
    case RunnerId::ClaudeCli: return process::resolve(claude_bin);
    case RunnerId::CodexCli:
      // A configured path that does not resolve gives way to the usual program name, as does an
      // unset one, which compares unequal to "none".
      if (auto configured = codex_bin.and_then(process::resolve)) return configured;
      return codex_bin == "none" ? std::nullopt : process::resolve(*program(runner));
    case RunnerId::CursorCli:
    case RunnerId::GeminiCli: return process::resolve(*program(runner));
    // Covers the custom command and the runners called over HTTP, Ollama among them although it
    // has a program name.
    default: return std::nullopt;
  }
}

std::optional<std::string> Runner::setting(std::string_view key) const {
  if (!db) return std::nullopt;
  try {
    Connection reader{*db, Connection::Mode::ReadOnly};
    return db::get_config(reader, key);
  } catch (const db::DbError&) {
    // A caller cannot tell an unreadable database from a setting that was never stored.
    return std::nullopt;
  }
}

bool Runner::desk_set_up() const {
  if (!db) return true;
  try {
    Connection reader{*db, Connection::Mode::ReadOnly};
    return db::set_up(reader);
  } catch (const db::DbError&) {
    return false;
  }
}

void Runner::say(RunnerId runner, std::string_view news) const {
  feed.say(fmt::format("{} · {}", label(runner), news));
}

}  // namespace reva::agents
