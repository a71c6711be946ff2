#include "agents/cli/gemini.hpp"

#include "agents/process.hpp"
#include "base/lists.hpp"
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

GenError gemini_failure(const process::Captured& run) {
  const auto report = gemini_report(unicode::lossy(run.errors));
  const auto message = json::text_at(report, "/error/message");
  if (!message) return failure(run);
  // The message is often the provider's own error body.
  const auto body = json::try_parse(*message).value_or(nullptr);
  auto said = json::text_at(body, "/error/message").value_or(*message);
  if (const auto code = json::uint_at(report, "/error/code")) said += fmt::format(" ({})", *code);
  return GenError::exited(run.status, said);
}

}  // namespace

Invocation gemini_invocation(const CliCall& call) {
  std::vector<std::string> args{"-p", merged_prompt(call.request), "--output-format", "json"};
  lists::append(args, call.model_arguments());
  // Each call runs in a new folder of its own, which it would otherwise refuse as untrusted.
  return {std::move(args), std::nullopt, {{"GEMINI_CLI_TRUST_WORKSPACE", "true"}}};
}

AdapterResult gemini_answer(const CliCall& call, const process::Captured& run) {
  if (!run.ok()) throw gemini_failure(run);
  const auto output = stdout_text(run);
  const auto report = gemini_report(output);
  const auto& route = call.request.route;
  // A version without the JSON report writes its answer as plain text.
  if (!report.is_object()) return {output, route.model, estimate(call.request, output)};
  const auto answer = json::text_at(report, "/response").value_or("");
  return {answer, answering_model(report, route.model), gemini_usage(report, call.request, answer)};
}

Json gemini_report(std::string_view output) {
  const auto report_in = [](std::string_view text) -> Json {
    auto value = json::try_parse(text::trim(text)).value_or(nullptr);
    const bool is_report =
        value.is_object() &&
        (value.contains("response") || value.contains("error") || value.contains("session_id"));
    return is_report ? std::move(value) : nullptr;
  };
  if (auto whole = report_in(output); !whole.is_null()) return whole;
  // Warnings come first; the report starts on a line of its own.
  for (auto at = output.rfind("\n{"); at != std::string_view::npos;
       at = at == 0 ? std::string_view::npos : output.rfind("\n{", at - 1)) {
    if (auto report = report_in(output.substr(at)); !report.is_null()) return report;
  }
  return nullptr;
}

Usage gemini_usage(const Json& report, const RunRequest& request, std::string_view answer) {
  const auto& models = json::at(report, "/stats/models");
  if (!models.is_object() || models.empty()) return estimate(request, answer);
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
