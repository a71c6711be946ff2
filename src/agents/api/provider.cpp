/*
 * Settles where a provider is reached, where its key is found and how that key is sent. Anthropic
 * and Google have paths and headers of their own, while the rest share the chat-completions path
 * and a bearer header. The lookup of a key and the making of its headers are separate steps, and
 * the key is checked for control characters only in the second.
 */
#include "agents/api/provider.hpp"

#include "agents/error.hpp"
#include "agents/local/ollama.hpp"
#include "base/env.hpp"
#include "base/text.hpp"
#include "platform/keychain.hpp"
#include "system/services.hpp"

namespace reva::agents::api {
namespace {

using enum RunnerId;

std::optional<std::string> key_in(const std::string& variable) {
  const auto value = env::get(variable);
  // A value that is blank or not valid Unicode counts as unset, so the lookup moves on to the next
  // source.
  return value && unicode::is_valid(*value) ? text::non_blank(*value) : std::nullopt;
}

}  // namespace

std::optional<std::string> key(RunnerId runner) {
  if (kind(runner) != RunnerKind::Api) return std::nullopt;
  const auto name = legacy_id(runner);
  // The environment wins over the keychain, and Google's second variable is tried only when the
  // first gives nothing.
  auto found = key_in(text::ascii_upper(name) + "_API_KEY");
  if (!found && runner == GoogleApi) found = key_in("GEMINI_API_KEY");
  return found ? found : keychain::get_secret(name);
}

http::Headers authorize(RunnerId runner, const std::optional<std::string>& key) {
  if (!key) return {};
  // A line break inside a header value would end the header early, so such a key is refused before
  // any header is built.
  if (text::has_control(*key)) {
    throw GenError::provider_api(
        fmt::format("The {} key holds a control character. Enter it again.", label(runner)));
  }
  if (runner == AnthropicApi) return {{"x-api-key", *key}, {"anthropic-version", "2023-06-01"}};
  if (runner == GoogleApi) return {{"x-goog-api-key", *key}};
  return {{"Authorization", "Bearer " + *key}};
}

std::string base(RunnerId runner) {
  switch (runner) {
    case AnthropicApi: return services::anthropic.origin() + "/v1";
    case OpenaiApi: return services::openai.origin() + "/v1";
    case GoogleApi: return services::google.origin() + "/v1beta";
    case OpenrouterApi: return services::openrouter.origin() + "/api/v1";
    case GroqApi: return services::groq.origin() + "/openai/v1";
    case MistralApi: return services::mistral.origin() + "/v1";
    case DeepseekApi: return services::deepseek.origin();
    case OllamaApi: return local::base() + "/v1";
    default: throw GenError::provider_api("not an API runner");
  }
}

std::string request_url(RunnerId runner, std::string_view model) {
  if (runner == AnthropicApi) return base(runner) + "/messages";
  if (runner != GoogleApi) return base(runner) + "/chat/completions";
  // The prefix is taken off before encoding because the path already has "models/": "models/x" and
  // "x" give the same address.
  return fmt::format("{}/models/{}:generateContent", base(runner),
                     http::percent_encode(bare_model_name(model)));
}

// Strips the prefix as often as it occurs, so "models/models/x" gives "x". The result points into
// the caller's string and must not outlive it.
std::string_view bare_model_name(std::string_view name) {
  while (const auto rest = text::strip_prefix(name, "models/")) name = *rest;
  return name;
}

}  // namespace reva::agents::api
