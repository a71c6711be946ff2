/*
 * Sends a run request to a model provider's HTTP API and hands the JSON answer to parse().
 * DeepSeek has a path of its own, with fixed advice for each status; the other runners share one
 * that has extra steps for Ollama and OpenRouter. Both look for a missing key before they post,
 * and turn failed statuses and unreadable bodies into a GenError. The setting that keeps
 * OpenRouter to free models is defined here as well, readable through a runner or a database
 * connection.
 */
#include "agents/api/api.hpp"

#include "agents/api/provider.hpp"
#include "agents/local/ollama.hpp"
#include "agents/transport.hpp"
#include "base/incoming.hpp"
#include "base/lists.hpp"
#include "base/product.hpp"
#include "base/text.hpp"
#include "storage/config.hpp"

namespace reva::agents::api {
namespace {

using enum RunnerId;
using models::ModelOption;
using Key = std::optional<std::string>;

constexpr std::size_t max_message_chars = 400;
// No answer within the output budget comes near this; a runaway server must not fill the memory.
constexpr std::size_t max_answer_bytes = 16 << 20;
constexpr std::string_view home_page = REVA_HOME_PAGE;

http::Request post(const RunRequest& request, const Key& key, const Json& body,
                   const std::stop_token& stop) {
  const auto& route = request.route;
  auto headers = authorize(route.runner, key);
  // OpenRouter uses these two headers to tell which application a request comes from; the other
  // providers don't get them.
  if (route.runner == OpenrouterApi) {
    headers.emplace_back("HTTP-Referer", home_page);
    headers.emplace_back("X-Title", product::name);
  }
  // The size limit works together with answer_in(), which refuses a body that was cut off at it.
  return with_json({.method = "POST",
                    .url = request_url(route.runner, route.model),
                    .headers = std::move(headers),
                    .timeout = request.timeout,
                    .max_body_bytes = max_answer_bytes,
                    .stop = stop},
                   body);
}

// Chosen by the status alone, so the body of a failed DeepSeek answer is never quoted. A status
// not listed, such as 500, gets the general advice.
std::string_view deepseek_advice(int status) {
  switch (status) {
    case 401:
    case 403: return "key rejected; check API credentials";
    case 402: return "insufficient API credit";
    case 404: return "model or endpoint unavailable; check the selected model";
    case 429: return "rate limit reached; wait before retrying";
    default: return "provider request failed; try again later";
  }
}

/// An answer cut off at the limit is as unreadable as one that broke off.
std::optional<Json> answer_in(const http::Response& response) {
  return response.truncated ? std::nullopt : json::try_parse(response.body);
}

Json ask_deepseek(const RunRequest& request, const std::stop_token& stop) {
  const auto secret = key(DeepseekApi);
  if (!secret) {
    throw GenError::provider_api(
        "DeepSeek API key is not configured. Add it in Settings or set DEEPSEEK_API_KEY.");
  }
  const auto response =
      ask(post(request, secret, body(request, std::nullopt), stop), "DeepSeek request failed: ");
  // The status comes before the body here, so a failure with an unreadable body still gets its
  // advice. An unreadable success is reported as unparsable, where ask_provider() reports a
  // provider error.
  if (!response.ok()) {
    throw GenError::provider_api(
        fmt::format("DeepSeek {}: {}", response.status_text(), deepseek_advice(response.status)));
  }
  if (auto answer = answer_in(response)) return std::move(*answer);
  throw GenError::unparsable("DeepSeek returned an unreadable response");
}

/// The model's entry in OpenRouter's catalogue. A paid one is refused while only free ones may run.
std::optional<ModelOption> admit_to_openrouter(const Runner& runner, const std::string& model,
                                               const std::stop_token& stop) {
  const auto catalog = runner.catalogs.discover(OpenrouterApi, models::Refresh::IfStale, stop);
  const auto* listed = lists::find(catalog.models, model, &ModelOption::id);
  // Either the name or the catalogue's entry is enough. A model that is not listed and not named
  // as free counts as paid, and is refused while the setting is on.
  const bool free = named_as_free(model) || (listed != nullptr && listed->free);
  if (!free && openrouter_free_only(runner)) {
    throw GenError::provider_api(
        "OpenRouter is set to free models only. Choose a free model or change that setting.");
  }
  // Copied, because the pointer leads into the local catalogue, which ends with this function.
  return listed ? std::optional{*listed} : std::nullopt;
}

/// Providers may quote the key or an address with its password, which are masked before the cut
/// could leave a part of them behind.
std::string complaint_in(const Json& answer, const Key& key) {
  // Takes both common shapes: {"error": {"message": "busy"}} and {"error": "busy"} each give
  // "busy".
  auto message = json::text_at(answer, "/error/message")
                     .value_or(json::text_at(answer, "/error").value_or("provider request failed"));
  if (key) message = text::replace_all(message, *key, "[key hidden]");
  return std::string{text::first_chars(incoming::report(message), max_message_chars)};
}

Json ask_provider(const Runner& runner, const RunRequest& request, const std::stop_token& stop) {
  const auto& route = request.route;
  const auto name = label(route.runner);
  const auto secret = key(route.runner);
  // Ollama is the one runner here that may go without a key; its model is checked instead. The
  // secret can therefore still be empty further down, which is why complaint_in() tests for it.
  if (route.runner == OllamaApi) {
    local::validate_chat_model(route.model, stop);
  } else if (!secret) {
    throw GenError::provider_api(name + " needs an API key. Add it under My own API key.");
  }
  // Done before the post, so that no prompt is sent to a paid model that the setting forbids. The
  // entry found is also passed on to body().
  const auto listed =
      route.runner == OpenrouterApi ? admit_to_openrouter(runner, route.model, stop) : std::nullopt;

  const auto response =
      ask(post(request, secret, body(request, listed), stop), name + " connection failed: ");
  // Read before the status is judged, since a failed answer explains itself in its body.
  auto answer = answer_in(response);
  if (!answer) {
    throw GenError::provider_api(
        fmt::format("{} returned an unreadable response ({})", name, response.status_text()));
  }
  // An error may also arrive under a successful status, so the body is checked as well. An "error"
  // that is null counts as none.
  if (!response.ok() || !json::at(*answer, "/error").is_null()) {
    throw GenError::provider_api(
        fmt::format("{} {}: {}", name, response.status_text(), complaint_in(*answer, secret)));
  }
  return std::move(*answer);
}

}  // namespace

AdapterResult run(const Runner& runner, const RunRequest& request, const std::stop_token& stop) {
  // Both paths throw on failure, so parse() gets only answers that passed their checks.
  return parse(request, request.route.runner == DeepseekApi ? ask_deepseek(request, stop)
                                                            : ask_provider(runner, request, stop));
}

namespace {

// Anything but a stored "false" means free models only, including no stored value at all: paid
// models have to be allowed explicitly.
bool free_only(const std::optional<std::string>& stored) { return stored != "false"; }

bool true_or_false(std::string_view value) { return value == "true" || value == "false"; }

}  // namespace

// Both readers below use this key and free_only(), so they agree on what an unset value means.
const db::Setting free_only_key{"openrouter_free_only", db::Archived::Carried, true_or_false};

bool openrouter_free_only(const Runner& runner) { return free_only(runner.setting(free_only_key)); }

bool openrouter_free_only(Connection& db) { return free_only(db::get_config(db, free_only_key)); }

}  // namespace reva::agents::api
