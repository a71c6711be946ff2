/*
 * Builds the JSON that is posted to a model, in the shape its provider expects. Anthropic and
 * Google get bodies of their own; every other runner starts from one shared chat-completions body,
 * which is then adjusted in place. The adjustments come last because they erase or replace fields
 * that the shared body has already set. Nothing is sent here and no state is kept between calls.
 */
#include "agents/api/api.hpp"
#include "base/lists.hpp"

namespace reva::agents::api {
namespace {

using enum RunnerId;

// The cap on reasoning for models that take one in tokens. It is asked for only when the output
// budget is at least twice as large, so half the budget or more is left for the answer.
constexpr std::uint32_t reasoning_tokens = 2048;

constexpr std::string_view no_browsing_note =
    "\nYou have no provider-side live browsing in this call. Use only source material actually "
    "retrieved by the app; never invent URLs.";
constexpr std::string_view chat_json_note =
    "\nReturn the requested JSON object, without markdown fences.";
constexpr std::string_view anthropic_json_note =
    "\nReturn the requested JSON object without markdown fences.";

Json tool_to_wire(const ToolDef& tool) {
  return {{"type", "function"}, {"function", json::to_value(tool)}};
}

Json call_to_wire(const ToolCall& call) {
  return {{"id", call.id},
          {"type", "function"},
          {"function", {{"name", call.name}, {"arguments", json::write(call.args)}}}};
}

Json to_wire(const ChatMessage& message) {
  Json wire = {{"role", message.role}, {"content", message.content}};
  // A tool's result has to name the call it answers, while "tool_calls" is left out altogether
  // when there are none, rather than sent as an empty list.
  if (message.role == "tool") {
    wire["tool_call_id"] = json::to_value(message.tool_call_id);
  } else if (!message.tool_calls.empty()) {
    wire["tool_calls"] = lists::map(message.tool_calls, call_to_wire);
  }
  return wire;
}

std::vector<ChatMessage> conversation(const RunRequest& request) {
  // A ready-made conversation goes out as it stands: the system text, the prompt and the notes
  // below are not added to it, so whoever built it must have put in what it needs.
  if (!request.messages.empty()) return request.messages;
  std::vector<ChatMessage> messages;
  if (request.system) messages.push_back({"system", *request.system});
  messages.push_back({"user", request.prompt});
  // The user's message was pushed last, so the notes land on it and not on the system text.
  if (request.web) messages.back().content += no_browsing_note;
  if (request.json) messages.back().content += chat_json_note;
  return messages;
}

Json chat_body(const RunRequest& request) {
  Json body = {{"model", request.route.model},
               {"messages", lists::map(conversation(request), to_wire)},
               {"max_tokens", request.max_output_tokens},
               {"stream", false}};
  // Tools take precedence over JSON mode. With both requested no "response_format" is set, which
  // also keeps a schema from being enforced later in body().
  if (!request.tools.empty()) {
    body["tools"] = lists::map(request.tools, tool_to_wire);
    body["tool_choice"] = "auto";
  } else if (request.json) {
    body["response_format"]["type"] = "json_object";
  }
  return body;
}

Json anthropic_body(const RunRequest& request) {
  ChatMessage question{"user", request.prompt};
  if (request.json) question.content += anthropic_json_note;
  Json body = {{"model", request.route.model},
               {"max_tokens", request.max_output_tokens},
               {"messages", Json::array({to_wire(question)})}};
  // The Messages API takes the system text as a field beside the messages, not as a message with a
  // role.
  if (request.system) body["system"] = *request.system;
  return body;
}

Json google_body(const RunRequest& request) {
  Json body;
  // Indexing a null value turns it into the array or object that is needed, so the nesting builds
  // itself. The model is absent because request_url() puts it in the address.
  body["contents"][0]["role"] = "user";
  body["contents"][0]["parts"][0]["text"] = request.prompt;
  body["generationConfig"]["maxOutputTokens"] = request.max_output_tokens;
  if (request.json) body["generationConfig"]["responseMimeType"] = "application/json";
  if (request.system) body["systemInstruction"]["parts"][0]["text"] = *request.system;
  return body;
}

/// As little reasoning as the model allows, so that it leaves the output budget to the answer.
/// Null when there is nothing to ask for.
Json least_reasoning(const Json& controls, std::uint32_t max_output_tokens) {
  const bool mandatory = json::bool_at(controls, "/mandatory") == true;
  const auto& efforts = json::items_at(controls, "/supported_efforts");
  // A list that is present but null is taken to mean that every effort is accepted. A missing list
  // is not, hence the check that the key exists.
  const bool any_effort =
      controls.contains("supported_efforts") && json::at(controls, "/supported_efforts").is_null();

  if (!mandatory && lists::contains(efforts, "none")) return {{"effort", "none"}};
  // With a budget of 4096 this asks for 2048 tokens of reasoning; with 4000 it falls through to
  // the named efforts.
  if (json::bool_at(controls, "/supports_max_tokens") == true &&
      max_output_tokens >= 2 * reasoning_tokens) {
    return {{"max_tokens", reasoning_tokens}};
  }
  // The order is one of preference and the first accepted effort wins: a model listing only "high"
  // and "medium" gets "medium", and one that takes any effort gets "low".
  for (const auto* effort : {"low", "minimal", "medium", "high", "xhigh", "max"}) {
    if (any_effort || lists::contains(efforts, effort)) return {{"effort", effort}};
  }
  // Reasoning that can't be turned off and offers no known control is left to the provider's
  // default; anything else is switched off outright.
  if (mandatory) return nullptr;
  return {{"enabled", false}};
}

void fit_to_model(Json& body, const RunRequest& request, const models::ModelOption& listed) {
  if (listed.reasoning) {
    const Json reasoning = least_reasoning(*listed.reasoning, request.max_output_tokens);
    if (!reasoning.is_null()) body["reasoning"] = reasoning;
  }
  // A model without JSON mode is not sent the field; the note in the prompt, where there is one,
  // is then all that asks for JSON.
  if (!listed.json_mode) body.erase("response_format");
}

void enforce_schema(Json& body, const Json& schema) {
  body["response_format"] = {
      {"type", "json_schema"},
      {"json_schema", {{"name", "vellacord_output"}, {"strict", true}, {"schema", schema}}}};
  body["temperature"] = 0;
}

}  // namespace

Json body(const RunRequest& request, const std::optional<models::ModelOption>& listed) {
  const auto runner = request.route.runner;
  if (runner == AnthropicApi) return anthropic_body(request);
  if (runner == GoogleApi) return google_body(request);

  Json body = chat_body(request);
  if (runner == DeepseekApi) {
    body["thinking"]["type"] = "disabled";
  } else if (runner == OpenaiApi) {
    // OpenAI takes the output limit under another name, so the shared field is replaced rather
    // than sent beside it.
    body.erase("max_tokens");
    body["max_completion_tokens"] = request.max_output_tokens;
    body["store"] = false;
  } else if (runner == OpenrouterApi) {
    body["usage"]["include"] = true;
    // Without a catalogue entry the model's abilities are unknown, so no reasoning is specified
    // and JSON mode stays as requested.
    if (listed) fit_to_model(body, request, *listed);
  } else if (runner == OllamaApi && request.schema && body.contains("response_format")) {
    // Replaces the looser "json_object" format. It is reached only when JSON was asked for without
    // tools, since otherwise there is no format to tighten.
    enforce_schema(body, *request.schema);
  }
  return body;
}

}  // namespace reva::agents::api
