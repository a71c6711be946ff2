/*
 * Works out, runner by runner, whether video lessons may be made, mainly from how the runner's
 * program says it is signed in. EligibilityCache::get first requires a set-up desk, then serves
 * rows less than ten minutes old or has check_with call assess for the runners; assess may run a
 * sign-in command through probe, whose output goes to claude_sign_in or codex_sign_in. The SignIn
 * that comes back decides the rest: a Subscription gives no reason against, and a row without a
 * reason is eligible. Output that can't be read ends as Unknown, which is not eligible.
 */
#include "agents/eligibility.hpp"

#include <algorithm>
#include <future>

#include "agents/cli/cli.hpp"
#include "agents/process.hpp"
#include "base/crypto.hpp"
#include "base/env.hpp"
#include "base/text.hpp"
#include "base/time.hpp"
#include "storage/setup.hpp"

namespace reva::agents::eligibility {
namespace {

using enum RunnerId;
using namespace std::chrono_literals;

// Compared in whole seconds with a strict less-than: rows 599 s old are served, rows 600 s old are
// checked again.
constexpr auto fresh_for = 600s;
constexpr auto probe_limit = 10s;

constexpr std::string_view unmeasured =
    "Vellacord can't read this tool's usage or limits, so it can't warn you or stop at your cap.";
constexpr std::string_view billed_to_key =
    "Video lessons run only through Claude Code or Codex signed in to a subscription. One video "
    "can use $1-120 of model usage, and here that would be billed to your key.";
constexpr std::string_view ollama_later = "Ollama video recaps come later, after a device check.";

Unknown unknown(std::string detail) { return {std::move(detail)}; }

VideoEligibility row(RunnerId id, SignIn sign_in, std::optional<std::string> reason,
                     std::vector<VideoTier> tiers, const std::string& checked_at) {
  // Eligibility is the absence of a reason, so the two cannot disagree. It is worked out here,
  // before reason is moved from, and tiers given for a refused runner are dropped.
  const bool eligible = !reason;
  return {.runner = id,
          .label = label(id),
          .tiers = eligible ? std::move(tiers) : std::vector<VideoTier>{},
          .eligible = eligible,
          .sign_in = std::move(sign_in),
          .reason = std::move(reason),
          .checked_at = checked_at};
}

std::optional<std::string> reason_for(RunnerId id, const SignIn& sign_in) {
  const auto name = label(id);
  if (std::holds_alternative<Subscription>(sign_in)) return std::nullopt;
  if (std::holds_alternative<ApiKey>(sign_in)) {
    const auto* hint = id == CodexCli ? "Sign in with ChatGPT to make videos."
                                      : "Sign in with your Claude subscription to make videos.";
    return fmt::format(
        "{} is signed in with an API key, so a video would be billed to that key. {}", name, hint);
  }
  if (std::holds_alternative<SignedOut>(sign_in)) return fmt::format("Sign in to {} first.", name);
  // Only Unknown may reach this line, since std::get throws for another alternative; a new kind of
  // sign-in needs its own branch above.
  return std::get<Unknown>(sign_in).detail + " Videos need a subscription Vellacord can confirm.";
}

SignIn read_probe(RunnerId id, const Probed& probed, bool key) {
  const auto name = label(id);
  if (probed.captured) {
    const auto& run = *probed.captured;
    if (id == ClaudeCli) return claude_sign_in(unicode::lossy(run.output), key);
    // Codex's status is looked for on both streams, and the newline keeps the last line of one
    // from running into the first of the other.
    return codex_sign_in(unicode::lossy(run.errors) + "\n" + unicode::lossy(run.output), key);
  }
  if (probed.timed_out)
    return unknown(fmt::format("{} didn't answer its sign-in check in time.", name));
  return unknown(fmt::format("Vellacord couldn't run the sign-in check for {}.", name));
}

/// Whether the key in the variable `name` is set.
bool set_and_not_empty(const char* name) { return !env::get(name).value_or("").empty(); }

}  // namespace

VideoEligibility assess(RunnerId id, const Runner& runner, const KeyTest& key_test,
                        const Probe& probe_with, const std::string& checked_at, bool may_probe) {
  switch (id) {
    case CursorCli:
    case GeminiCli:
    case CustomCli:
      return row(id, unknown("Vellacord doesn't read this tool's sign-in."),
                 std::string{unmeasured}, {}, checked_at);
    case OllamaApi:
      return row(id, unknown("Ollama runs on this machine without a sign-in."),
                 std::string{ollama_later}, {}, checked_at);
    case ClaudeCli:
    case CodexCli: break;
    // Runners not named above count as billed to a key, without a look at whether one is set.
    default: return row(id, ApiKey{}, std::string{billed_to_key}, {}, checked_at);
  }
  const auto executable = runner.binary(id);
  if (!executable) {
    const auto missing = fmt::format("{} is not installed.", label(id));
    return row(id, unknown(missing), missing, {}, checked_at);
  }
  // Placed after the lookup of the program, so a missing one is still reported, and before the
  // probe, so that the program of a runner nobody chose is not started.
  if (!may_probe) {
    const auto unchecked = unknown(fmt::format(
        "Vellacord checks how {} is signed in once you choose it, or when you press recheck.",
        label(id)));
    return row(id, unchecked, reason_for(id, unchecked), {}, checked_at);
  }
  const bool key = key_test(id);
  const auto sign_in = read_probe(id, probe_with(id, *executable), key);
  std::vector<VideoTier> tiers{VideoTier::Template};
  if (id == ClaudeCli) tiers = {VideoTier::Template, VideoTier::Crafted, VideoTier::Explainer};
  return row(id, sign_in, reason_for(id, sign_in), std::move(tiers), checked_at);
}

const Runners& probed_runners() {
  static const Runners probed{ClaudeCli, CodexCli};
  return probed;
}

std::vector<VideoEligibility> check_with(const Runner& runner, const KeyTest& key_test,
                                         const Probe& probe_with, const Runners& probed) {
  const auto checked_at = time::rfc3339_seconds(time::now());
  const auto asked = [&](RunnerId id) { return std::ranges::find(probed, id) != probed.end(); };
  // Each probe may take up to ten seconds, so the two run side by side, which means that runner,
  // key_test and probe_with are used from two threads at once. If the Claude check throws, the
  // future's destructor waits for the thread, so what the lambda refers to outlives it.
  auto codex = std::async(std::launch::async, [&] {
    return assess(CodexCli, runner, key_test, probe_with, checked_at, asked(CodexCli));
  });
  std::vector<VideoEligibility> rows;
  rows.push_back(assess(ClaudeCli, runner, key_test, probe_with, checked_at, asked(ClaudeCli)));
  rows.push_back(codex.get());
  for (const auto id : all_runners()) {
    if (id != ClaudeCli && id != CodexCli) {
      // assess settles these without starting a program, so they need no thread and no place in
      // probed.
      rows.push_back(assess(id, runner, key_test, probe_with, checked_at));
    }
  }
  return rows;
}

std::vector<VideoEligibility> check(const Runner& runner, const Runners& probed) {
  return check_with(
      runner, key_in_env,
      [&](RunnerId id, const std::string& executable) { return probe(runner, id, executable); },
      probed);
}

Probed probe(const Runner& runner, RunnerId id, const std::string& executable) {
  auto command = adapters::launch(id, executable);
  if (id == ClaudeCli) {
    command.args.insert(command.args.end(), {"auth", "status", "--json"});
  } else {
    command.args.insert(command.args.end(), {"login", "status"});
  }
  try {
    // A random number names the folder, so that checks running at once do not share one. The
    // folder object lives until capture_output has returned.
    std::uint64_t number = 0;
    const auto bytes = crypto::random_bytes(sizeof number);
    std::memcpy(&number, bytes.data(), sizeof number);
    const files::Scratch folder{runner.scratch, fmt::format("sign-in-{:x}", number)};
    command.folder = folder.path();
    return {.captured = capture_output(std::move(command), {.limit = probe_limit})};
  } catch (const GenError& error) {
    // A timeout is told apart from other failures just for the wording; neither is thrown on, so
    // one broken program does not cost the other rows.
    return {.timed_out = error.variant() == GenError::Variant::TimedOut};
  } catch (const std::exception&) {
    return {};
  }
}

bool key_in_env(RunnerId id) {
  if (id == ClaudeCli) {
    return set_and_not_empty("ANTHROPIC_API_KEY") || set_and_not_empty("ANTHROPIC_AUTH_TOKEN");
  }
  if (id == CodexCli)
    return set_and_not_empty("CODEX_API_KEY") || set_and_not_empty("OPENAI_API_KEY");
  return false;
}

SignIn claude_sign_in(std::string_view status, bool key) {
  // A key in the environment settles it before the status is read: even a claude.ai login then
  // counts as ApiKey, because a video could be billed to the key.
  if (key) return ApiKey{};
  const auto unreadable = unknown("Vellacord couldn't read Claude Code's sign-in status.");
  const auto report = parse_json(status);
  if (!report || !report->is_object()) return unreadable;
  const auto logged_in = json::bool_at(*report, "/loggedIn");
  if (!logged_in) return unreadable;
  if (!*logged_in) return SignedOut{};
  // Checked before authMethod, so a report of claude.ai that also names a key source comes out as
  // ApiKey.
  if (claude_key_source(*report)) return ApiKey{};
  const auto method = json::text_at(*report, "/authMethod").value_or("");
  const auto untold = unknown("Vellacord can't tell how Claude Code is signed in.");
  if (method.empty()) return untold;
  if (method == "none") return SignedOut{};
  if (method == "api_key" || method == "api_key_helper") return ApiKey{};
  if (method == "third_party") {
    return unknown("Claude Code is set up to use a cloud provider account, which bills per use.");
  }
  if (method == "oauth_token") {
    return unknown(
        "Claude Code uses a sign-in token, and Vellacord can't tell which plan it belongs to.");
  }
  // From here on the method is claude.ai, which still needs a first-party or absent provider and a
  // plan that plan_name accepts.
  if (method != "claude.ai") return untold;
  const auto provider = json::text_at(*report, "/apiProvider").value_or("");
  if (!provider.empty() && provider != "firstParty") {
    return unknown("Claude Code goes through a gateway, and Vellacord can't tell how it bills.");
  }
  if (auto plan = plan_name(json::text_at(*report, "/subscriptionType").value_or(""))) {
    return Subscription{std::move(plan)};
  }
  return unknown("Vellacord couldn't find a Claude plan on this sign-in.");
}

SignIn codex_sign_in(std::string_view status, bool key) {
  if (key) return ApiKey{};
  // The first recognised line decides and others are skipped, so warnings before it do no harm.
  // "Logged in using ChatGPT" must match to its end, while "Logged in using an API key" may have
  // more text after it.
  for (const auto raw : text::lines(status)) {
    const auto line = text::trim(raw);
    if (line == "Not logged in") return SignedOut{};
    if (const auto rest = text::strip_prefix(line, "Logged in using ")) {
      if (*rest == "ChatGPT") return Subscription{};
      if (rest->starts_with("an API key") || rest->starts_with("Amazon Bedrock")) return ApiKey{};
      return unknown(
          "Codex uses a sign-in token, and Vellacord can't tell which plan it belongs to.");
    }
  }
  return unknown("Vellacord couldn't read Codex's sign-in status.");
}

std::optional<std::string> claude_key_source(const Json& report) {
  auto source = json::text_at(report, "/apiKeySource");
  if (!source || source->empty() || *source == "none") return std::nullopt;
  return source;
}

std::optional<std::string> plan_name(std::string_view text) {
  const auto name = text::ascii_lower(text::trim(text));
  if (name.empty() || name.size() > 32) return std::nullopt;
  // With the case already lowered, " Max " passes as max; "max plan" fails for its space, and a
  // name of 33 characters was refused above.
  for (const char c : name) {
    if (!ascii::is_lower(c) && !ascii::is_digit(c) && c != '-' && c != '_') return std::nullopt;
  }
  return name;
}

std::vector<VideoEligibility> EligibilityCache::get(const Runner& runner, bool force,
                                                    const Runners& chosen) {
  // A sign-in check runs the tutor's own program, which nobody chose before the setup.
  if (!runner.desk_set_up()) db::refuse_before_set_up();
  return get_at(std::chrono::steady_clock::now(), force, chosen,
                [&](const Runners& probed) { return check(runner, probed); });
}

std::vector<VideoEligibility> EligibilityCache::get_at(Instant now, bool force,
                                                       const Runners& chosen,
                                                       const Check& check_now) {
  // Held through the check as well, so a second caller who does not force one waits and can then
  // use the new rows instead of starting the same probes again.
  const std::scoped_lock held{mutex_};
  const auto among = [](const Runners& runners, RunnerId id) {
    return std::ranges::find(runners, id) != runners.end();
  };
  Runners probed = force ? probed_runners() : Runners{};
  if (cached_ && !force) {
    const auto age = now > cached_->at ? now - cached_->at : Instant::duration::zero();
    if (std::chrono::duration_cast<std::chrono::seconds>(age) < fresh_for) {
      // Kept rows are enough only if each chosen runner that can be probed was probed for them.
      // With Claude kept and Codex now chosen, the check runs again for both, as the earlier set
      // is carried over; once the rows are stale, just the chosen ones are probed.
      const bool covered = std::ranges::all_of(chosen, [&](RunnerId id) {
        return !among(probed_runners(), id) || among(cached_->probed, id);
      });
      if (covered) return cached_->rows;
      probed = cached_->probed;
    }
  }
  for (const auto id : chosen) {
    if (among(probed_runners(), id) && !among(probed, id)) probed.push_back(id);
  }
  auto rows = check_now(probed);
  cached_ = Kept{now, std::move(probed), rows};
  return rows;
}

}  // namespace reva::agents::eligibility
