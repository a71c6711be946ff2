/*
 * Checks the plain functions that read runner names, model names, a tutor's JSON answers and
 * custom command lines. Most tests run a table of inputs and expected results through one
 * function, so a new case is usually one more row.
 */
#include "agents/types.hpp"

#include <gmock/gmock.h>

#include "agents/process.hpp"
#include "support/sandbox.hpp"

namespace reva::agents {
namespace {

using enum RunnerId;
using Words = std::vector<std::string>;

TEST(RunnerId, ReadsBothSpellingsButStoresOnlyTheId) {
  EXPECT_EQ(parse_runner("claude"), ClaudeCli);
  EXPECT_EQ(parse_runner("openrouter-api"), OpenrouterApi);
  for (const auto* text : {"Claude", " claude", "groq-cli", ""}) EXPECT_FALSE(parse_runner(text));
  EXPECT_EQ(json::write(DeepseekApi), R"("deepseek-api")");
  // Stored JSON is read more strictly than typed text: the short spelling gives nothing here.
  EXPECT_FALSE(json::try_read<RunnerId>(R"("claude")"));
}

TEST(Models, ANameThatMeansNothingToTheRunnerBecomesItsDefault) {
  const std::tuple<RunnerId, std::string, std::string> cases[]{
      {ClaudeCli, "", "opus"},
      {ClaudeCli, "haiku", "haiku"},
      {ClaudeCli, "default", "default"},
      {CodexCli, "opus", "default"},
      {OpenaiApi, "default", "gpt-5.6-terra"},
      {OllamaApi, "default", "llama3.2:3b"},
      {GroqApi, "mine", "mine"}};
  // `opus` means nothing to Codex and becomes `default`, while Groq's unknown `mine` is passed on
  // unchanged.
  for (const auto& [runner, given, sent] : cases) EXPECT_EQ(effective_model(runner, given), sent);
  // The variable takes the place of the built-in default and is read when the function is called.
  test::set_env("DEEPSEEK_MODEL", "deep");
  EXPECT_EQ(effective_model(DeepseekApi, "sonnet"), "deep");
}

TEST(Models, ANameIsOneShortWord) {
  EXPECT_TRUE(valid_model(std::string(160, 'm')));
  EXPECT_TRUE(valid_model("équipe/model:3b"));
  // The no-break space counts as a space, 161 letters are one too many, and a leading dash would
  // look like an option.
  for (const auto& name :
       Words{"", "a b", "a\u00A0b", "a\x7F", std::string(161, 'm'), "--yolo", "-m"}) {
    EXPECT_FALSE(valid_model(name)) << name;
  }
}

TEST(ParseJson, FindsTheFirstCompleteValue) {
  const std::pair<std::string, std::string> cases[]{
      {" 12 ", "12"},
      {"Here:\n```json\n{\"a\": [1, true, null, -2.5e1, {}]}\n```",
       R"({"a":[1,true,null,-25.0,{}]})"},
      {R"([1] then {"a":1})", "[1]"},
      {R"({"cut": "off {"a":"}\""})", R"({"a":"}\""})"},
      {R"({"a": [1, 2], "b": )", "[1,2]"},
      {R"({"in a string [3]", [4])", "[3]"},
      {R"([1,] [01] {"a":1] {"a"} ["\q"] [1e999] [5])", "[5]"},
      {"no value {here}", "null"}};
  // When a value turns out broken, the search goes on inside it: `{"a": [1, 2], "b": ` is never
  // closed, so the array within it is found.
  for (const auto& [text, found] : cases) EXPECT_EQ(json::write(parse_json(text)), found) << text;
}

TEST(ParseJson, GivesUpOnlyTheLevelsThatAreTooDeep) {
  const auto nested = [](std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
  };
  // Of 500 nested arrays the outer ones are given up, leaving the innermost `max_depth`.
  EXPECT_EQ(json::write(parse_json(nested(500))), nested(json::max_depth));
}

TEST(ParseJson, GetsThroughAFloodOfBrackets) {
  // That is 2,097,152 opening brackets that are never closed; reading on to the end from each of
  // them would take far too long.
  EXPECT_EQ(json::write(parse_json(std::string(2 << 20, '[') + R"({"a":1})")), R"({"a":1})");
}

TEST(CommandWords, SplitsAsAShellWould) {
  const std::pair<std::string, Words> cases[]{
      {"tutor\u00A0-m  {model}", {"tutor", "-m", "{model}"}},
      {R"("/my tools/a" b"c d"e)", {"/my tools/a", "bc de"}},
      {R"(a\ b c\n d\)", {"a b", R"(c\n)", R"(d\)"}},
      {R"('a\' "b\"'" "")", {R"(a\)", R"(b"')", ""}}};
  for (const auto& [line, words] : cases) EXPECT_EQ(command_words(line), words);

  EXPECT_EQ(test::error_of([] { command_words(" \t"); }), "agent binary not found");
  // An empty first word names no program, even if more words follow.
  EXPECT_EQ(test::error_of([] { command_words(R"("" a)"); }), "agent binary not found");
  EXPECT_EQ(test::error_of([] { command_words(R"(a "b)"); }),
            "provider API error: custom command has an unclosed quote");
}

}  // namespace
}  // namespace reva::agents
