/*
 * Holds the fixed facts about each runner and the rules for naming runners and models. The facts
 * stand in one switch, traits, which label, kind, takes_tools, program and default_model read. The
 * model functions split the work: effective_model replaces a name that does not suit the runner,
 * while valid_model judges only how a name is written.
 */
#include "agents/runner_id.hpp"

#include <algorithm>
#include <utility>

#include "base/env.hpp"
#include "base/lists.hpp"
#include "base/unicode.hpp"

namespace reva::agents {
namespace {

// Counted in bytes of UTF-8: a name of 80 two-byte characters just fits.
constexpr std::size_t max_model_bytes = 160;

// Filled by position, so the order of the fields matters. A row may stop early: Custom CLI then
// takes no tools and has no program.
struct Traits {
  std::string_view label;
  RunnerKind kind;
  std::string_view default_model;
  bool takes_tools = false;
  /// The program it starts, looked up on the path; none where it calls out or runs a command.
  std::string_view program;
};

Traits traits(RunnerId runner) {
  using enum RunnerId;
  using enum RunnerKind;
  // Without a default, a compiler can warn of a runner that has no row. Getting past the switch is
  // undefined behaviour, so a new RunnerId needs its case here.
  switch (runner) {
    case ClaudeCli: return {"Claude Code", Cli, "opus", false, "claude"};
    case CodexCli: return {"Codex", Cli, account_model, false, "codex"};
    case CursorCli: return {"Cursor Agent", Cli, account_model, false, "cursor-agent"};
    case GeminiCli: return {"Gemini CLI", Cli, account_model, false, "gemini"};
    case DeepseekApi: return {"DeepSeek API", Api, "deepseek-flash", true};
    case CustomCli: return {"Custom CLI", Cli, account_model};
    case AnthropicApi: return {"Anthropic API", Api, "claude-sonnet-5"};
    case OpenaiApi: return {"OpenAI API", Api, "gpt-5.6-terra", true};
    case GoogleApi: return {"Google Gemini API", Api, "gemini-3.5-flash"};
    case OpenrouterApi: return {"OpenRouter", Api, openrouter_free_router, true};
    case GroqApi: return {"Groq API", Api, "llama-3.3-70b-versatile", true};
    case MistralApi: return {"Mistral API", Api, "mistral-large-latest", true};
    case OllamaApi: return {"Ollama", Local, "llama3.2:3b", true, "ollama"};
  }
  std::unreachable();
}

}  // namespace

std::vector<RunnerId> all_runners() {
  return lists::map(enums::entries<RunnerId>(), &enums::Entry<RunnerId>::value);
}

std::optional<RunnerId> parse_runner(std::string_view text) {
  for (const auto runner : all_runners()) {
    // The first match wins: if two runners shared a legacy id, the earlier in all_runners would be
    // given.
    if (text == id(runner) || text == legacy_id(runner)) return runner;
  }
  return std::nullopt;
}

// The id up to its first hyphen, or all of it where there is none.
std::string legacy_id(RunnerId runner) { return id(runner).substr(0, id(runner).find('-')); }
std::string label(RunnerId runner) { return std::string{traits(runner).label}; }
RunnerKind kind(RunnerId runner) { return traits(runner).kind; }
bool takes_tools(RunnerId runner) { return traits(runner).takes_tools; }
// Runner::binary dereferences this unchecked for Codex, Cursor and Gemini, so their rows must keep
// a program.
std::optional<std::string> program(RunnerId runner) {
  const auto name = traits(runner).program;
  return name.empty() ? std::nullopt : std::optional{std::string{name}};
}

std::string default_model(RunnerId runner) {
  if (runner == RunnerId::DeepseekApi) {
    // A value that is not UTF-8 is passed over for the table's model. The other rules are not
    // checked here; Attempt::run applies valid_model before a call.
    if (auto model = env::get("DEEPSEEK_MODEL"); model && unicode::is_valid(*model)) return *model;
  }
  return std::string{traits(runner).default_model};
}

std::string effective_model(RunnerId runner, std::string_view model) {
  // These short names mean something to Claude Code alone: "opus" becomes "gpt-5.6-terra" for the
  // OpenAI API. A longer name such as "claude-sonnet-5" passes unchanged for any runner.
  const bool foreign_alias =
      runner != RunnerId::ClaudeCli && lists::one_of(model, {"sonnet", "haiku", "opus"});
  // The account's own model exists just for command-line runners; elsewhere the default takes its
  // place.
  const bool no_account = kind(runner) != RunnerKind::Cli && model == account_model;
  return model.empty() || foreign_alias || no_account ? default_model(runner) : std::string{model};
}

bool valid_model(std::string_view model) {
  // A program would read a name that begins with "-" as one of its options ("--model --yolo").
  return !model.empty() && model.size() <= max_model_bytes && !model.starts_with('-') &&
         std::ranges::none_of(unicode::decode(model), [](char32_t character) {
           return unicode::is_whitespace(character) || unicode::is_control(character);
         });
}

// Empty is allowed because effective_model turns it into the runner's default.
bool holds_model(std::string_view model) { return model.empty() || valid_model(model); }

bool names_runner(std::string_view text) { return parse_runner(text).has_value(); }

bool names_no_runner_or_one(std::string_view text) { return text.empty() || names_runner(text); }

// Goes by the name alone, without the catalogue's prices, so it also works when no live list has
// been read.
bool named_as_free(std::string_view model) {
  return model == openrouter_free_router || model.ends_with(":free");
}

}  // namespace reva::agents
