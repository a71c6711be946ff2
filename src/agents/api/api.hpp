#pragma once

#include <stop_token>
#include <string_view>

#include "agents/runner.hpp"
#include "storage/config.hpp"
#include "storage/sqlite.hpp"

/// Model calls over HTTP, in three dialects: Anthropic's, Google's and chat completions.
namespace reva::agents::api {

extern const db::Setting free_only_key;

/// Answers a request with a hosted model, or with the local Ollama service.
AdapterResult run(const Runner& runner, const RunRequest& request, const std::stop_token& stop);

/// Whether OpenRouter is held to free models, as it is unless the learner has said otherwise.
bool openrouter_free_only(const Runner& runner);
bool openrouter_free_only(Connection& db);

/// What is posted. `listed` is the model's entry in OpenRouter's catalogue, if it has one.
Json body(const RunRequest& request, const std::optional<models::ModelOption>& listed);
/// Reads the provider's answer. One that is declined, cut off or empty is `Unusable`.
AdapterResult parse(const RunRequest& request, const Json& answer);

}  // namespace reva::agents::api
