#include "agents/cli/claude.hpp"

#include <vector>

#include "agents/process.hpp"
#include "agents/store/rate_limit.hpp"
#include "base/crypto.hpp"
#include "base/lists.hpp"
#include "base/text.hpp"

namespace reva::agents::adapters {
namespace {

/// The latest event of each kind that matters; null where there was none.
struct Stream {
  Json start;
  Json rate_limit;
  Json envelope;
};

Stream read_stream(std::string_view output) {
  Stream stream;
  for (const auto line : text::lines(output)) {
    Json event = event_on(line);
    const auto type = json::text_at(event, "/type");
    if (type == "system" && json::text_at(event, "/subtype") == "init") {
      stream.start = std::move(event);
    } else if (type == "rate_limit_event") {
      stream.rate_limit = std::move(event);
    } else if (type == "result" || event.contains("result")) {
      stream.envelope = std::move(event);
    }
  }
  return stream;
}

std::optional<std::string> key_source(const Json& start) {
  const auto reported = json::text_at(start, "/apiKeySource");
  if (!reported) return cli_key_env(RunnerId::ClaudeCli);
  return *reported == "none" ? std::nullopt : reported;
}

bool reports_failure(const Json& envelope) {
  return json::bool_at(envelope, "/is_error") == true ||
         json::text_at(envelope, "/subtype").value_or("").starts_with("error");
}

std::string listed_errors(const Json& envelope) {
  std::vector<std::string> errors;
  for (const auto& item : json::items_at(envelope, "/errors")) {
    if (auto error = json::text_at(item, "")) errors.push_back(std::move(*error));
  }
  return text::join(errors, " ");
}

std::string followed_by(std::string sentence, std::string_view detail) {
  return detail.empty() ? sentence : fmt::format("{} {}", sentence, detail);
}

/// A plan's limit comes with its own words or a refusing rate-limit report; a 429 that speaks of
/// a rate limit is the account's requests per minute, which clear by themselves.
bool speaks_of_rate_limit(std::string_view result) {
  return text::lower(result).contains("rate limit");
}

/// Whether Claude Code's own words say that what held it back is not the plan's usage limit, as
/// a server that limits requests for a while says it: "(not your usage limit)", "isn't a usage
/// limit".
bool denies_usage_limit(std::string_view result) {
  const auto said = text::lower(result);
  constexpr std::string_view limit = "usage limit";
  for (auto at = said.find(limit); at != std::string::npos; at = said.find(limit, at + 1)) {
    const auto before = text::words(std::string_view{said}.substr(0, at));
    const auto from = before.size() > 2 ? before.end() - 2 : before.begin();
    for (auto word = from; word != before.end(); ++word) {
      const auto bare = word->substr(std::min(word->find_first_not_of("(\"'[-"), word->size()));
      if (bare == "not" || bare.ends_with("n't") || bare.ends_with("n’t")) return true;
    }
  }
  return false;
}

}  // namespace

Invocation claude_invocation(const CliCall& call) {
  const auto& request = call.request;
  const std::string tools = request.web ? "WebSearch,WebFetch" : "";
  std::vector<std::string> args{"-p",          "--safe-mode", "--no-session-persistence",
                                "--effort",    "medium",      "--output-format",
                                "stream-json", "--verbose",   "--max-turns",
                                "25"};
  lists::append(args, call.model_arguments());
  if (request.system) args.insert(args.end(), {"--append-system-prompt", *request.system});
  if (request.web) args.insert(args.end(), {"--allowedTools", tools});
  args.insert(args.end(), {"--tools", tools, "--disallowedTools", "Bash,Edit,Write,NotebookEdit"});
  return {std::move(args), request.prompt, claude_environment(call.sockets)};
}

AdapterResult claude_answer(const CliCall& call, const process::Captured& run) {
  const auto [start, rate_limit, envelope] = read_stream(stdout_text(run));
  if (envelope.is_null()) {
    throw run.ok() ? GenError::unparsable("Claude returned no final result envelope")
                   : failure(run);
  }
  const bool failed = reports_failure(envelope);
  const bool limited = limit_stopped(rate_limit);

  const auto answer = json::text_at(envelope, "/result").value_or("");
  const auto started_model = json::text_at(start, "/model").value_or(call.request.route.model);
  Spent spent{json::text_at(envelope, "/model").value_or(started_model),
              claude_usage(envelope, merged_prompt(call.request), answer, !failed)};
  if (!rate_limit.is_null()) spent.usage.rate_limit = rate_limit;
  spent.usage.metered = call.report_billing(key_source(start));

  if (failed || (limited && !run.ok())) {
    const auto [kind, message] = claude_failure(envelope, limited);
    throw GenError::stopped(kind, message, spent);
  }
  if (!run.ok()) throw GenError::stopped(StopKind::ProcessFailed, failure(run).what(), spent);
  return {answer, spent.model, spent.usage};
}

Usage claude_usage(const Json& envelope, std::string_view prompt, std::string_view answer,
                   bool estimate) {
  const auto& counts = json::at(envelope, "/usage");
  Usage usage = cache_writes(counts);
  usage.cached_tokens = json::uint_at(counts, "/cache_read_input_tokens").value_or(0);
  if (estimate || counts.is_object()) {
    const auto input = json::uint_at(counts, "/input_tokens");
    const auto output = json::uint_at(counts, "/output_tokens");
    usage.input_tokens = input.value_or(estimate_tokens(prompt)) + usage.cached_tokens +
                         json::uint_at(counts, "/cache_creation_input_tokens").value_or(0);
    usage.output_tokens = output.value_or(estimate_tokens(answer));
    usage.tokens_estimated = !input || !output;
  }
  if (const auto cost = json::number_at(envelope, "/total_cost_usd"); cost >= 0) {
    usage.cost_usd = cost;
  }
  usage.cli_session_id = json::text_at(envelope, "/session_id");
  usage.num_turns = json::try_from_value<std::uint32_t>(json::at(envelope, "/num_turns"));
  if (const auto& models = json::at(envelope, "/modelUsage"); models.is_object()) {
    usage.model_usage = models;
  }
  usage.metered = false;
  return usage;
}

Usage cache_writes(const Json& usage) {
  const auto brief = json::uint_at(usage, "/cache_creation/ephemeral_5m_input_tokens");
  const auto lasting = json::uint_at(usage, "/cache_creation/ephemeral_1h_input_tokens");
  const auto undivided = json::uint_at(usage, "/cache_creation_input_tokens");
  return {.cache_write_5m_tokens = (brief || lasting ? brief : undivided).value_or(0),
          .cache_write_1h_tokens = lasting.value_or(0)};
}

bool limit_stopped(const Json& event) {
  const auto& report = store::rate_limit_report(event);
  return json::text_at(report, "/status") == "rejected" &&
         json::bool_at(report, "/isUsingOverage") != true &&
         json::bool_at(report, "/overageInUse") != true;
}

std::pair<StopKind, std::string> claude_failure(const Json& envelope, bool limited) {
  const auto result = text::trimmed(json::text_at(envelope, "/result").value_or(""));
  const auto subtype = json::text_at(envelope, "/subtype").value_or("");
  const auto errors = listed_errors(envelope);

  const bool refused = json::uint_at(envelope, "/api_error_status") == 429U;
  // Where its words deny the plan's limit, they hold over a 429 or a refusing report, and are
  // told as they stand.
  const bool plan_limit = limited || result.starts_with("You've hit your") ||
                          result.starts_with("You’ve hit your") ||
                          (refused && !speaks_of_rate_limit(result));
  if (plan_limit && !denies_usage_limit(result)) {
    return {StopKind::UsageLimit,
            followed_by("Claude Code reached your plan's usage limit.", result)};
  }
  if (refused && speaks_of_rate_limit(result)) {
    return {StopKind::ProviderFailed,
            followed_by("Claude Code was held back by a rate limit; wait a minute, then try again.",
                        result)};
  }
  if (subtype.contains("budget")) {
    return {StopKind::BudgetStop, "Claude Code stopped at its spending cap."};
  }
  if (subtype == "error_max_turns") {
    return {StopKind::MaxTurns, followed_by("Claude Code reached its turn limit.", errors)};
  }
  const auto& detail = result.empty() ? errors : result;
  return {StopKind::ProviderFailed,
          detail.empty()
              ? "Claude Code ended with an error; check its sign-in, usage limits and turn limit."
              : "Claude Code ended with an error: " + detail};
}

std::optional<std::string> claude_retry_news(const Json& event) {
  if (json::text_at(event, "/type") != "system" ||
      json::text_at(event, "/subtype") != "api_retry" ||
      json::uint_at(event, "/error_status") != 429U) {
    return std::nullopt;
  }
  const auto delay = json::uint_at(event, "/retry_delay_ms");
  if (!delay) return "held back by a rate limit; trying again";
  // A retry never comes sooner than a second, and its delay has a little jitter added.
  const auto seconds = std::max<std::uint64_t>(1, (*delay + 500) / 1000);
  return fmt::format("held back by a rate limit; trying again in {} s", seconds);
}

std::optional<GenError> claude_refusal(const CliCall& call, const Json& event,
                                       std::chrono::milliseconds time_left) {
  if (json::text_at(event, "/type") != "system" ||
      json::text_at(event, "/subtype") != "api_retry") {
    return std::nullopt;
  }
  const Spent nothing{call.request.route.model, {}};
  if (json::uint_at(event, "/error_status") == 401U ||
      json::text_at(event, "/error") == "authentication_failed") {
    return GenError::stopped(
        StopKind::ProviderFailed,
        "Claude Code's sign-in was refused (401). Sign in again by running `claude` in Terminal, "
        "or check ANTHROPIC_API_KEY, then try again.",
        nothing);
  }
  // Waiting for a retry that comes after the call's end would only end it as timed out.
  const auto delay = std::chrono::milliseconds{json::uint_at(event, "/retry_delay_ms").value_or(0)};
  if (json::uint_at(event, "/error_status") != 429U || delay < time_left) return std::nullopt;
  return GenError::stopped(
      StopKind::ProviderFailed,
      fmt::format("Claude Code was held back by a rate limit; wait a minute, then try again. Its "
                  "next try would have come in {} s, after the call's time was up.",
                  std::chrono::ceil<std::chrono::seconds>(delay).count()),
      nothing);
}

namespace {

/// What the socket folders of this desk's calls begin with: a digest of its scratch folder, so
/// that no other desk's are ever taken for its own.
std::string sockets_prefix(const fs::path& scratch) {
  return fmt::format("vellacord-{}-", crypto::sha256_hex(scratch.string()).substr(0, 8));
}

/// A socket's path holds at most 107 bytes on Linux, and 103 on macOS; Claude Code puts a folder
/// named after the user and a socket named after its process under the folder it is given, and
/// past the limit goes back to the shared temporary folder (for the root user, from 85 bytes on).
constexpr std::size_t longest_sockets_folder = 64;
/// Where the socket folders go when the temporary folder's path is too long for them.
constexpr std::string_view short_base = "/tmp";

/// The folders where socket folders may lie: the temporary folder, and the short one.
std::vector<fs::path> sockets_bases() {
  std::error_code absent;
  std::vector<fs::path> bases;
  if (auto temporary = fs::temp_directory_path(absent); !absent) bases.push_back(temporary);
  if (bases.empty() || bases.front() != fs::path{short_base}) bases.emplace_back(short_base);
  return bases;
}

}  // namespace

fs::path claude_sockets_folder(const fs::path& scratch, std::string_view call_id) {
  const auto name = sockets_prefix(scratch) + crypto::sha256_hex(call_id).substr(0, 12);
  const auto bases = sockets_bases();
  const auto& base = (bases.front() / name).native().size() <= longest_sockets_folder
                         ? bases.front()
                         : bases.back();
  return base / name;
}

ClaudeSockets::ClaudeSockets(const fs::path& scratch, std::string_view call_id)
    : folder_{[&] {
        const auto folder = claude_sockets_folder(scratch, call_id);
        return files::Scratch{folder.parent_path(), folder.filename().string()};
      }()} {}

std::map<std::string, std::optional<std::string>> claude_environment(const fs::path& sockets) {
  return {{"CLAUDE_CODE_TMPDIR", sockets.string()},
          {"XDG_RUNTIME_DIR", sockets.string()},
          {"DISABLE_TELEMETRY", "1"},
          {"CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC", "1"}};
}

std::size_t forget_claude_sockets_of(const fs::path& scratch) {
  const auto prefix = sockets_prefix(scratch);
  std::size_t forgotten = 0;
  for (const auto& base : sockets_bases()) {
    std::error_code absent;
    for (const auto& entry : fs::directory_iterator{base, absent}) {
      if (!entry.path().filename().string().starts_with(prefix)) continue;
      if (!fs::is_directory(fs::symlink_status(entry.path()))) continue;
      files::remove(entry.path());
      ++forgotten;
    }
  }
  return forgotten;
}

}  // namespace reva::agents::adapters
