#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "agents/runner_id.hpp"
#include "base/json.hpp"

/// The vocabulary of a model call, whoever answers it.
namespace reva::agents {

/// Where a call goes.
struct Route {
  RunnerId runner = RunnerId::ClaudeCli;
  /// Sent as it stands: pass it through `effective_model` first.
  std::string model;
  /// The learner's command line, which only the custom runner uses.
  std::string custom_bin;
};

struct ToolDef {
  std::string name;
  std::string description;
  /// The JSON Schema of the tool's arguments.
  Json parameters;
};
BOOST_DESCRIBE_STRUCT(ToolDef, (), (name, description, parameters))

struct ToolCall {
  std::string id;
  std::string name;
  Json args;
};
BOOST_DESCRIBE_STRUCT(ToolCall, (), (id, name, args))

struct ChatMessage {
  std::string role;
  std::string content;
  /// For a tool's turn, the call that it answers.
  std::optional<std::string> tool_call_id;
  std::vector<ToolCall> tool_calls;
  static constexpr json::Rules json_rules{.omitted_if_empty = "tool_call_id tool_calls"};
};
BOOST_DESCRIBE_STRUCT(ChatMessage, (), (role, content, tool_call_id, tool_calls))

struct RunRequest {
  Route route;
  std::string prompt;
  /// What the call is for, as the ledger and the execution log show it.
  std::string purpose = "generation";
  std::optional<std::string> owner_key;
  std::optional<std::string> system;
  /// For the whole call.
  std::chrono::milliseconds timeout = std::chrono::seconds{300};
  /// A JSON Schema of the answer, for runners that can enforce one.
  std::optional<Json> schema;
  std::vector<ToolDef> tools;
  /// A whole conversation, which chat-completion runners send in place of the prompts.
  std::vector<ChatMessage> messages;
  std::uint32_t max_output_tokens = 16384;
  /// Whether a JSON answer is wanted.
  bool json = true;
  /// Whether the agent may search and fetch by itself.
  bool web = false;

  bool is_video_stage() const { return purpose.starts_with("video."); }
};

/// What one call used. What is absent is unknown: an absent cost never means free.
struct Usage {
  std::optional<std::uint64_t> input_tokens;
  std::optional<std::uint64_t> output_tokens;
  std::optional<double> cost_usd;
  std::optional<std::string> cli_session_id;
  std::optional<std::uint32_t> num_turns;
  /// The agent's own figures for each model, as it reported them.
  std::optional<Json> model_usage;
  /// The agent's last report on the limits of the learner's plan.
  std::optional<Json> rate_limit;
  std::uint64_t cached_tokens = 0;
  std::uint64_t cache_write_5m_tokens = 0;
  std::uint64_t cache_write_1h_tokens = 0;
  /// Whether the call turned out to be billed to the learner's key.
  std::optional<bool> metered;
  bool tokens_estimated = false;
};

/// What a runner's adapter read from the answer.
struct AdapterResult {
  std::string text;
  /// The model that says it answered, which may differ from the one asked for.
  std::string model;
  Usage usage;
  std::vector<ToolCall> tool_calls;
};

struct RunResult : AdapterResult {
  /// The ledger's id and the runner of the call that answered: the fallback's, if one was taken.
  std::string call_id;
  RunnerId runner = RunnerId::ClaudeCli;
  /// The value found in the text, if the request wanted one.
  std::optional<Json> json;
  std::uint64_t duration_ms = 0;
};

std::string new_call_id();

/// The JSON in a model's answer: the whole text, or else the first complete object or list in it.
std::optional<Json> parse_json(std::string_view text);

/// For runners that report no counts: a token for every four characters.
std::uint64_t estimate_tokens(std::string_view text);
/// The system prompt and the prompt as one text, for runners that take only one.
std::string merged_prompt(const RunRequest& request);

}  // namespace reva::agents
