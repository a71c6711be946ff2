/*
 * Turns a provider's JSON answer into a result, or throws. One of three readers, picked by the
 * runner, reduces its dialect to a common reading: the result, why the model stopped, and whether
 * the request was blocked. Billing is settled next, and only then is the answer judged, so that
 * the error for an unusable answer still carries the model and the usage it cost.
 */
#include "agents/api/api.hpp"
#include "agents/cli/claude.hpp"
#include "base/lists.hpp"
#include "base/text.hpp"

namespace reva::agents::api {
namespace {

using enum RunnerId;

/// An answer in any dialect, before it is judged.
struct Reading {
  AdapterResult result;
  // In the provider's own spelling, and empty if none was given; why_unusable() knows the
  // spellings of each dialect.
  std::string finish_reason;
  // Set from an explicit refusal or block that stands apart from the finish reason. The Anthropic
  // reader leaves it false.
  bool blocked = false;
};

std::uint64_t count_at(const Json& value, std::string_view path) {
  return json::uint_at(value, path).value_or(0);
}

std::string text_or_empty(const Json& value, std::string_view path) {
  return json::text_at(value, path).value_or("");
}

// Parts without text are skipped before the predicate is asked. It is a plain function pointer, so
// only lambdas that capture nothing fit.
std::string joined_text(const Json::array_t& parts, bool (*is_answer)(const Json& part)) {
  std::vector<std::string> texts;
  for (const auto& part : parts) {
    auto text = json::text_at(part, "/text");
    if (text && is_answer(part)) texts.push_back(std::move(*text));
  }
  return text::join(texts, "\n");
}

Reading read_anthropic(const RunRequest& request, const Json& answer) {
  const auto& counts = json::at(answer, "/usage");
  Usage usage = adapters::cache_writes(counts);
  usage.cached_tokens = count_at(counts, "/cache_read_input_tokens");
  // Anthropic counts cache reads and writes apart from fresh input, so the three are added up: 100
  // fresh, 900 read and 50 written make 1050 input tokens, of which 900 are cached.
  usage.input_tokens = count_at(counts, "/input_tokens") + usage.cached_tokens +
                       count_at(counts, "/cache_creation_input_tokens");
  usage.output_tokens = count_at(counts, "/output_tokens");
  usage.tokens_estimated = !json::number_at(counts, "/input_tokens");

  const auto is_text = [](const Json& block) { return json::text_at(block, "/type") == "text"; };
  return {{joined_text(json::items_at(answer, "/content"), is_text),
           json::text_at(answer, "/model").value_or(request.route.model), usage},
          text_or_empty(answer, "/stop_reason")};
}

Reading read_google(const RunRequest& request, const Json& answer) {
  const auto& counts = json::at(answer, "/usageMetadata");
  // Thinking is counted apart from the visible answer and is added to the output: 200 and 300 make
  // 500. Cached tokens are already part of the prompt count, so they are not added again.
  const Usage usage{.input_tokens = count_at(counts, "/promptTokenCount"),
                    .output_tokens = count_at(counts, "/candidatesTokenCount") +
                                     count_at(counts, "/thoughtsTokenCount"),
                    .cached_tokens = count_at(counts, "/cachedContentTokenCount"),
                    .tokens_estimated = !json::number_at(counts, "/promptTokenCount")};

  // A part without the flag counts as spoken; only those marked as thoughts are kept out of the
  // answer.
  const auto is_spoken = [](const Json& part) { return json::bool_at(part, "/thought") != true; };
  // A blocked prompt may bring no candidates at all. The block reason is what tells it from an
  // answer that is merely empty.
  return {{joined_text(json::items_at(answer, "/candidates/0/content/parts"), is_spoken),
           json::text_at(answer, "/modelVersion").value_or(request.route.model), usage},
          text_or_empty(answer, "/candidates/0/finishReason"),
          json::text_at(answer, "/promptFeedback/blockReason").has_value()};
}

std::string chat_text(const Json& message) {
  // Content comes either as one string or as a list of typed parts; the list is read only if there
  // is no string.
  if (auto content = json::text_at(message, "/content")) return std::move(*content);
  return joined_text(json::items_at(message, "/content"), [](const Json& part) {
    return lists::one_of(text_or_empty(part, "/type"), {"text", "output_text"});
  });
}

std::vector<ToolCall> chat_tool_calls(const Json& message) {
  std::vector<ToolCall> calls;
  const auto& items = json::items_at(message, "/tool_calls");
  for (std::size_t place = 0; place < items.size(); ++place) {
    const auto& item = items[place];
    const auto name = json::text_at(item, "/function/name");
    // A call without a name can't be carried out and is dropped, but it keeps its place in the
    // numbering: if the first of two is dropped, the second, lacking an id, becomes "call_1".
    if (!name) continue;
    // Arguments arrive as JSON text. If they don't parse, or aren't an object, the call is kept
    // with an empty object in their place.
    const auto args = parse_json(text_or_empty(item, "/function/arguments"));
    calls.push_back({json::text_at(item, "/id").value_or(fmt::format("call_{}", place)), *name,
                     args && args->is_object() ? *args : Json::object()});
  }
  return calls;
}

Usage chat_usage(const Json& counts, const RunRequest& request, std::string_view text) {
  Usage usage;
  const auto count_or_estimate = [&](std::string_view path, std::string_view counted) {
    if (json::number_at(counts, path)) return count_at(counts, path);
    usage.tokens_estimated = true;
    return estimate_tokens(counted);
  };
  // Follows the same split as the request body, so that an estimate is made from what was sent:
  // the ready-made conversation if there is one, else the merged prompt.
  const auto sent =
      request.messages.empty() ? merged_prompt(request) : json::write(request.messages);
  usage.input_tokens = count_or_estimate("/prompt_tokens", sent);
  usage.output_tokens = count_or_estimate("/completion_tokens", text);
  // DeepSeek reports cache hits in a field of its own, which is preferred; the nested count is the
  // usual place.
  usage.cached_tokens = json::uint_at(counts, "/prompt_cache_hit_tokens")
                            .value_or(count_at(counts, "/prompt_tokens_details/cached_tokens"));
  // An empty optional compares as less than any number, so a missing cost and a negative one both
  // leave the cost unset.
  if (const auto cost = json::number_at(counts, "/cost"); cost >= 0) usage.cost_usd = cost;
  return usage;
}

Reading read_chat(const RunRequest& request, const Json& answer) {
  // Checked before anything is read, as an error body would otherwise pass for an empty answer.
  if (!json::at(answer, "/error").is_null()) {
    throw GenError::provider_api("provider returned an error response");
  }
  const auto& message = json::at(answer, "/choices/0/message");
  const auto text = chat_text(message);
  return {{text, json::text_at(answer, "/model").value_or(request.route.model),
           chat_usage(json::at(answer, "/usage"), request, text), chat_tool_calls(message)},
          text_or_empty(answer, "/choices/0/finish_reason"),
          !text_or_empty(message, "/refusal").empty()};
}

std::optional<std::string> why_unusable(const Reading& reading) {
  const auto& [result, finish_reason, blocked] = reading;
  const auto tokens = result.usage.output_tokens.value_or(0);
  // The order decides which message is given: a refusal comes before a cut-off, and a cut-off
  // before emptiness. Text that was cut short is rejected too, however much of it there is.
  if (blocked || lists::one_of(finish_reason, {"SAFETY", "RECITATION", "content_filter"})) {
    return "The provider declined this request. Review the task or choose another saved model.";
  }
  if (lists::one_of(finish_reason, {"length", "max_tokens", "MAX_TOKENS"})) {
    return fmt::format(
        "The model reached its output limit ({} completion tokens) before finishing. Retry with a "
        "model that can complete this task within the output budget.",
        tokens);
  }
  // Blank text is fine when the model calls tools instead.
  if (text::is_blank(result.text) && result.tool_calls.empty()) {
    return fmt::format(
        "The model returned no answer or tool calls ({} completion tokens). Retry or choose "
        "another saved model.",
        tokens);
  }
  return std::nullopt;
}

}  // namespace

AdapterResult parse(const RunRequest& request, const Json& answer) {
  const auto runner = request.route.runner;
  auto reading = runner == AnthropicApi ? read_anthropic(request, answer)
                 : runner == GoogleApi  ? read_google(request, answer)
                                        : read_chat(request, answer);
  auto& result = reading.result;
  // Judged by the model named in the result, which is the one the provider reports and only
  // failing that the one requested.
  const bool free = runner == OllamaApi || (runner == OpenrouterApi && named_as_free(result.model));
  result.usage.metered = !free;
  // Overrides whatever cost the answer reported.
  if (free) result.usage.cost_usd = 0;
  if (const auto reason = why_unusable(reading)) {
    throw GenError::unusable(*reason, {result.model, result.usage});
  }
  // The result is a reference into a local, so without the move it would be copied.
  return std::move(result);
}

}  // namespace reva::agents::api
