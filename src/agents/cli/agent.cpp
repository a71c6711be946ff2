/*
 * Shared helpers for running command-line agents: they build the model arguments, pick JSON events
 * out of the output, and fill in usage or the source of billing where the agent reports none.
 */
#include "agents/cli/agent.hpp"

#include "base/env.hpp"
#include "base/text.hpp"

namespace reva::agents::adapters {

bool CliCall::report_billing(const std::optional<std::string>& key_source) const {
  if (key_source) say(fmt::format("billed to an API key ({}), not a plan", *key_source));
  return key_source.has_value();
}

std::vector<std::string> CliCall::model_arguments() const {
  const auto& model = request.route.model;
  if (model.empty() || model == account_model) return {};
  return {"--model", model};
}

Json event_on(std::string_view line) {
  // Skips plain text without trying to parse it, and ensures that whatever does parse is an
  // object.
  if (!text::trim_start(line).starts_with('{')) return nullptr;
  return json::try_parse(line).value_or(nullptr);
}

Usage estimate(const RunRequest& request, std::string_view answer) {
  return {.input_tokens = estimate_tokens(merged_prompt(request)),
          .output_tokens = estimate_tokens(answer),
          .metered = false,
          .tokens_estimated = true};
}

std::optional<std::string> cli_key_env(RunnerId runner) {
  if (runner != RunnerId::ClaudeCli && runner != RunnerId::CodexCli) return std::nullopt;
  const std::string name = runner == RunnerId::ClaudeCli ? "ANTHROPIC_API_KEY" : "CODEX_API_KEY";
  // A variable that is set but empty counts as unset. The variable's name is returned, not the
  // key, so it can be shown to the learner.
  const auto key = env::get(name).value_or("");
  if (key.empty()) return std::nullopt;
  return name;
}

}  // namespace reva::agents::adapters
