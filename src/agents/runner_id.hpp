#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/enums.hpp"

namespace reva::agents {

/// Who answers a model call. Stored and sent as "claude-cli", and always listed in this order.
enum class RunnerId {
  ClaudeCli,
  CodexCli,
  CursorCli,
  GeminiCli,
  DeepseekApi,
  CustomCli,
  AnthropicApi,
  OpenaiApi,
  GoogleApi,
  OpenrouterApi,
  GroqApi,
  MistralApi,
  OllamaApi,
};
BOOST_DESCRIBE_ENUM(RunnerId, ClaudeCli, CodexCli, CursorCli, GeminiCli, DeepseekApi, CustomCli,
                    AnthropicApi, OpenaiApi, GoogleApi, OpenrouterApi, GroqApi, MistralApi,
                    OllamaApi)
constexpr Spelling spelling(RunnerId) { return Spelling::Kebab; }

/// A child process, a hosted service that takes a key, or the Ollama service on this machine.
enum class RunnerKind { Cli, Api, Local };
BOOST_DESCRIBE_ENUM(RunnerKind, Cli, Api, Local)

/// The kind of video lesson that a runner may make.
enum class VideoTier { Template, Crafted, Explainer };
BOOST_DESCRIBE_ENUM(VideoTier, Template, Crafted, Explainer)

std::vector<RunnerId> all_runners();
/// Reads an id or a short legacy id, exactly as written.
std::optional<RunnerId> parse_runner(std::string_view text);
/// Whether the text names a runner as `parse_runner` reads it: what a setting of the desk's
/// runner holds.
bool names_runner(std::string_view text);
/// Nothing, for no runner of its own, or a runner's name.
bool names_no_runner_or_one(std::string_view text);

inline const std::string& id(RunnerId runner) { return enums::name(runner); }
/// The id up to its hyphen. It names the runner's key, and is what the `agent` setting holds.
std::string legacy_id(RunnerId runner);
std::string label(RunnerId runner);
RunnerKind kind(RunnerId runner);
/// Whether a request may offer this runner tools of the desk's own.
bool takes_tools(RunnerId runner);
/// The program that a runner on this machine starts, by the name the path finds it under; none for
/// one that calls a service, and for the custom runner, whose command the learner gives.
std::optional<std::string> program(RunnerId runner);

/// For a command-line agent, the model name that leaves the choice to its own account.
inline constexpr std::string_view account_model = "default";
inline constexpr std::string_view openrouter_free_router = "openrouter/free";

std::string default_model(RunnerId runner);
/// The model to send: the runner's default, where `model` means nothing to this runner.
std::string effective_model(RunnerId runner, std::string_view model);
/// 1 to 160 bytes, with no white space or control character, and not beginning with "-". Checked
/// where a model is set and where a stored one is read back.
bool valid_model(std::string_view model);
/// What a setting of a model holds: a valid model, or nothing for the runner's own default.
bool holds_model(std::string_view model);
/// Whether its name alone says that an OpenRouter model costs nothing.
bool named_as_free(std::string_view model);

}  // namespace reva::agents
