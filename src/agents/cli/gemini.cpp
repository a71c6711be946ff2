/*
 * Prepares a Gemini CLI call and turns the finished process back into an answer or a failure.
 * gemini_invocation writes a tool policy into the call's folder before it hands back the arguments
 * that name it; once the process has ended, gemini_answer reads standard output on success and
 * otherwise throws a GenError built from standard error. Both paths find the JSON through
 * gemini_report. The forget functions work on the CLI's own home instead, and match its records to
 * call folders by resolved path.
 */
#include "agents/cli/gemini.hpp"

#include "agents/process.hpp"
#include "base/env.hpp"
#include "base/files.hpp"
#include "base/lists.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "base/unicode.hpp"

namespace reva::agents::adapters {
namespace {

/// The model of the main conversation; the others only route requests or check on it.
std::string answering_model(const Json& report, const std::string& asked) {
  for (const auto& [model, figures] : json::at(report, "/stats/models").items()) {
    if (json::at(figures, "/roles/main").is_object()) return model;
  }
  return asked;
}

/// The tools that no call needs, and that would reach beyond the call: the web, unless the desk's
/// search is on, and agents of its own, whose calls the ledger would never see.
std::string tool_policy(const RunRequest& request) {
  // The raw strings carry their own quotes because they go into a TOML array as they are. Without
  // web the rule reads toolName = ["invoke_agent", "google_web_search", "web_fetch"].
  std::vector<std::string> denied{R"("invoke_agent")"};
  if (!request.web) denied.insert(denied.end(), {R"("google_web_search")", R"("web_fetch")"});
  return fmt::format("[[rule]]\ntoolName = [{}]\ndecision = \"deny\"\npriority = 900\n",
                     text::join(denied, ", "));
}

bool refuses_key(std::uint64_t code, std::string_view said) {
  // A 400 also covers ordinary bad requests, so it counts as a key problem only when the message
  // says so; a 401 is enough alone.
  return code == 401 || (code == 400 && text::lower(said).contains("api key not valid"));
}

GenError gemini_failure(const CliCall& call, const process::Captured& run) {
  const auto report = gemini_report(unicode::lossy(run.errors));
  const auto message = json::text_at(report, "/error/message");
  if (!message) return failure(run);
  // The message is often the provider's own error body.
  const auto body = json::try_parse(*message).value_or(nullptr);
  // A message such as {"error":{"message":"Quota exceeded"}} yields the inner sentence; one that
  // is not such JSON is shown whole.
  const auto said = text::trimmed(json::text_at(body, "/error/message").value_or(*message));
  const auto code = json::uint_at(report, "/error/code").value_or(0);
  const Spent nothing{call.request.route.model, {}};
  if (refuses_key(code, said)) {
    return GenError::stopped(
        StopKind::ProviderFailed,
        fmt::format("Gemini CLI's key was refused ({}). Check GEMINI_API_KEY, or sign in again by "
                    "running `gemini` in Terminal, then try again. {}",
                    code, said),
        nothing);
  }
  // This must come before the plain 429 case below, which would otherwise report a spent daily
  // quota as a short rate limit.
  if (code == 429 && text::lower(said).contains("daily quota")) {
    return GenError::stopped(StopKind::UsageLimit,
                             "Gemini CLI reached your daily usage limit. " + said, nothing);
  }
  if (code == 429) {
    return GenError::stopped(
        StopKind::ProviderFailed,
        "Gemini CLI was held back by a rate limit; wait a minute, then try again. " + said,
        nothing);
  }
  const auto detail = code == 0 ? said : fmt::format("{} ({})", said, code);
  return GenError::stopped(StopKind::ProviderFailed, "Gemini CLI ended with an error: " + detail,
                           nothing);
}

std::optional<fs::path> gemini_home() {
  const auto home = text::non_blank(env::get("GEMINI_CLI_HOME")).or_else([] {
    return text::non_blank(env::get("HOME"));
  });
  return home.transform([](const std::string& folder) { return fs::path{folder} / ".gemini"; });
}

/// Removes the projects whose folder, as Gemini CLI wrote it down, is one that `ours` takes.
std::size_t forget_gemini_projects(const std::function<bool(const fs::path&)>& ours) {
  const auto home = gemini_home();
  if (!home) return 0;
  std::size_t removed = 0;
  for (const auto* kept : {"tmp", "history"}) {
    removed += files::remove_named(*home / kept, [&](std::string_view project) {
      const auto root = files::try_read(*home / kept / project / ".project_root");
      // A folder without a readable .project_root is kept, since nothing ties it to a call. The
      // recorded path is resolved here and the callers resolve theirs, so a symlinked route to the
      // same folder still matches.
      return root && ours(fs::weakly_canonical(fs::path{text::trim(*root)}));
    });
  }
  return removed;
}

}  // namespace

Invocation gemini_invocation(const CliCall& call) {
  const auto policy = call.folder / "tools.toml";
  files::write_whole(policy, tool_policy(call.request));
  std::vector<std::string> args{
      "-p", merged_prompt(call.request), "--output-format", "json", "--policy", policy.string()};
  lists::append(args, call.model_arguments());
  // Each call runs in a new folder of its own, which it would otherwise refuse as untrusted.
  return {std::move(args),
          std::nullopt,
          {{"GEMINI_CLI_TRUST_WORKSPACE", "true"}, {"GEMINI_TELEMETRY_ENABLED", "false"}}};
}

AdapterResult gemini_answer(const CliCall& call, const process::Captured& run) {
  if (!run.ok()) throw gemini_failure(call, run);
  const auto output = stdout_text(run);
  const auto report = gemini_report(output);
  const auto& route = call.request.route;
  // A version without the JSON report writes its answer as plain text.
  if (!report.is_object()) return {output, route.model, estimate(call.request, output)};
  const auto answer = json::text_at(report, "/response").value_or("");
  return {answer, answering_model(report, route.model), gemini_usage(report, call.request, answer)};
}

void forget_gemini_call(const fs::path& folder) {
  log::on_failure(log::Level::Warn, "could not remove Gemini CLI's record of a call", [&] {
    const auto ours = fs::weakly_canonical(folder);
    forget_gemini_projects([&](const fs::path& root) { return root == ours; });
  });
}

std::size_t forget_gemini_calls_in(const fs::path& scratch) {
  const auto ours = fs::weakly_canonical(scratch);
  return forget_gemini_projects([&](const fs::path& root) {
    // For a scratch of /s, /s/call-1 gives call-1 and is taken; /s itself gives . and /other gives
    // ../other, and both are left alone. Comparing by path parts also keeps /s2 from passing as a
    // child of /s.
    const auto inside = root.lexically_relative(ours);
    return !inside.empty() && *inside.begin() != ".." && *inside.begin() != ".";
  });
}

Json gemini_report(std::string_view output) {
  const auto report_in = [](std::string_view text) -> Json {
    auto value = json::try_parse(text::trim(text)).value_or(nullptr);
    // A model's answer may itself be JSON, so one of the report's own keys must be there:
    // {"status":"pong"} is no report, {"response":"pong"} is.
    const bool is_report =
        value.is_object() &&
        (value.contains("response") || value.contains("error") || value.contains("session_id"));
    return is_report ? std::move(value) : nullptr;
  };
  if (auto whole = report_in(output); !whole.is_null()) return whole;
  // Warnings come first; the report starts on a line of its own.
  for (auto at = output.rfind("\n{"); at != std::string_view::npos;
       at = at == 0 ? std::string_view::npos : output.rfind("\n{", at - 1)) {
    // Each try runs from the brace to the end of the output, so text after the report makes it
    // fail to parse. The search moves backwards from the last candidate and stops at position 0,
    // because at - 1 would wrap round and start again from the end.
    if (auto report = report_in(output.substr(at)); !report.is_null()) return report;
  }
  return nullptr;
}

Usage gemini_usage(const Json& report, const RunRequest& request, std::string_view answer) {
  const auto& models = json::at(report, "/stats/models");
  if (!models.is_object() || models.empty()) return estimate(request, answer);
  // The figures are summed over the models, and thoughts count as output: prompts of 1000 and 200,
  // candidates of 50 and 10 and thoughts of 30 and none give 1200 in and 90 out.
  Usage usage{.input_tokens = 0, .output_tokens = 0, .metered = false};
  for (const auto& figures : models) {
    const auto count = [&](std::string_view name) {
      return json::uint_at(figures, fmt::format("/tokens/{}", name)).value_or(0);
    };
    *usage.input_tokens += count("prompt");
    *usage.output_tokens += count("candidates") + count("thoughts");
    usage.cached_tokens += count("cached");
  }
  usage.cli_session_id = json::text_at(report, "/session_id");
  usage.model_usage = models;
  return usage;
}

}  // namespace reva::agents::adapters
