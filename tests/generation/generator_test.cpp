/*
 * Tests a single exchange with an agent, from the request that is built to the typed answer that
 * comes back, and the course chat that rests on it. Each test scripts answers under the name of a
 * scope, runs the generator and then compares the result or error with the calls and prompts the
 * tutor recorded. A generator without a scope is recorded as "unknown"; follow-up calls have names
 * of their own, such as "json-repair" and "chat-correction".
 */
#include "base/text.hpp"
#include "fixture.hpp"
#include "generation/chat.hpp"
#include "storage/config.hpp"
#include "storage/open.hpp"

namespace reva::generator {
namespace {

using namespace testing;

// The smallest typed answer: an object that lacks the status field cannot be read into it, which
// is how the tests below provoke a repair.
struct Status {
  std::string status;
};
BOOST_DESCRIBE_STRUCT(Status, (), (status))

class Calls : public WithTutor {
 protected:
  std::string ask(const CallSettings& call = {}) {
    return generator.run_exact_for<Status>("How are things?", call).status;
  }
};

TEST_F(Calls, CarryTheirScopeOwnerAndSchema) {
  Generator lesson = generator.scoped("lesson");
  lesson.owner_key = "session:1";
  lesson.schema = Json{{"type", "object"}};

  const auto typed = lesson.provider_request("x", {});
  EXPECT_THAT(*typed.system,
              AllOf(StartsWith("You write teaching"), HasSubstr("\n\nWRITING RULES")));
  EXPECT_TRUE(typed.json && typed.schema);

  // Scoping again replaces the purpose but carries the owner key along. The copy also inherits the
  // schema, yet a prose call must send neither the JSON flag nor the schema.
  const auto prose = lesson.scoped("narration").provider_request("x", {.prose = true});
  EXPECT_EQ(prose.purpose, "narration");
  EXPECT_EQ(prose.owner_key, "session:1");
  EXPECT_THAT(*prose.system, StartsWith("WRITING RULES"));
  EXPECT_FALSE(prose.json || prose.schema);

  EXPECT_EQ(test::error_of([&] { ask({.agent = {"Claude Code"}}); }),
            "provider API error: unknown runner: Claude Code");
  // A name from a class file or an archive neither starts a line nor turns the words around.
  EXPECT_EQ(test::error_of([&] { ask({.agent = {"x\n\x1b[2J\u202e"}}); }),
            "provider API error: unknown runner: x\\u000a\\u001b[2J\\u202e");
}

// An ordinary copy goes on following the shared selection, so it sees the later switch to codex.
// The scoped copy settled its choice when it was made and stays with claude, which keeps one piece
// of work on one agent.
TEST_F(Calls, AScopedCopyKeepsTheSelectionOfItsMoment) {
  const Generator plain = generator;
  const Generator scoped = generator.scoped("narration");
  Connection db = db::open(test::sandbox() / db::file_name);
  selection.select(db, {"codex", "default"});
  EXPECT_EQ(plain.current_choice().agent, "codex");
  EXPECT_EQ(scoped.current_choice().agent, "claude");
}

TEST_F(Calls, AnswersAreScrubbedAndUnwrapped) {
  tutor.answer("unknown", 1, "Here:\n```json\n{\"status\": \"fine\"}\n```");
  EXPECT_EQ(ask(), "fine");
  tutor.answer("unknown", 2, "~~~markdown\n# Title — subtitle\n~~~\n");
  EXPECT_EQ(generator.run_prose_for("Write.", {}), "# Title, subtitle");
  // None of these is a complete fence around the whole text: one is never closed, one opens and
  // closes on a single line, one has text after it and one is too short. Each must come back
  // unchanged.
  for (const auto* kept : {"```\nunclosed", "```one line```", "```\ncode\n```\nafter", "``"}) {
    EXPECT_EQ(strip_markdown_fence(kept), kept);
  }
}

TEST_F(Calls, TheScrubSeesTheTextsOfAnAnswerAndNotItsJson) {
  using Texts = std::map<std::string, std::vector<std::string>>;
  tutor.answer("unknown",
               R"({"said": ["— Ciao", "wait —", "one\n— two", "a\\u2014b", "`x", "y — z`"]})");
  EXPECT_THAT(generator.run_exact_for<Texts>("Speak.", {}).at("said"),
              ElementsAre("Ciao", "wait", "one\ntwo", "a, b", "`x", "y, z`"));
}

TEST_F(Calls, MalformedJsonGetsOneRepair) {
  // An answer set without a number stays in force, so it also spoils the second ask() below. The
  // numbered repair serves the first json-repair call only.
  tutor.answer("unknown", R"({"state": "fine"})");
  tutor.answer("json-repair", 1, R"({"status": "mended"})");
  EXPECT_EQ(ask(), "mended");
  EXPECT_THAT(tutor.prompts("json-repair"),
              ElementsAre(AllOf(HasSubstr("could not parse agent output: missing field `status`"),
                                EndsWith("ORIGINAL_REQUEST:\nHow are things?\n\n"
                                         "MALFORMED_RESPONSE:\n{\"state\": \"fine\"}"))));

  tutor.answer("json-repair", "Sorry.");
  EXPECT_THAT(
      test::error_of([&] { ask(); }),
      AllOf(StartsWith("could not parse agent output: configured provider returned unusable "
                       "JSON (could not parse agent output: missing field"),
            EndsWith("also failed (could not parse agent output: no complete JSON value in "
                     "the agent response)")));
  // Two asks with two calls each: a failed repair is not itself repaired.
  EXPECT_THAT(tutor.calls(), ElementsAre("unknown", "json-repair", "unknown", "json-repair"));
}

TEST_F(Calls, NeitherAFailedRunNorARunawayAnswerIsRepaired) {
  tutor.answer("unknown", std::string(240'001, 'x'));
  EXPECT_THAT(test::error_of([&] { ask(); }), HasSubstr("too large to repair"));
  tutor.fail("unknown", "out of order");
  EXPECT_THAT(test::error_of([&] { ask(); }), StartsWith("agent exited with status 1"));
  // One call for each ask shows that no repair was tried, neither for the 240,001 characters nor
  // for the failed run.
  EXPECT_THAT(tutor.calls(), ElementsAre("unknown", "unknown"));
}

#ifdef __linux__
TEST_F(Calls, ARepairTooLongForAnArgumentEndsInAClearError) {
  // Short enough to be sent for repair, unlike the answer in the test above, but the repair prompt
  // has to quote it. Linux commonly limits one argument to 128 KiB, or 131,072 bytes, which
  // 200,000 characters exceed.
  tutor.answer("unknown", std::string(200'000, 'x'));
  EXPECT_THAT(test::error_of([&] {
                ask({.agent = {"custom", "", test::Tutor::program()}});
              }),
              HasSubstr("too long for this system to pass as a command-line argument"));
}
#endif

TEST_F(Calls, TheFallbackRunnerRepairsItsOwnAnswer) {
  runner.db = test::sandbox() / db::file_name;
  Connection db = db::open(*runner.db);
  db::set_config(db, "agent_fallback", "claude-cli");
  tutor.answer("unknown", "no JSON here");
  tutor.answer("json-repair", R"({"status": "mended"})");

  // The command "false" exits with status 1 and no answer, so the configured fallback takes over.
  // Its first answer holds no JSON, and the mended value reported under "claude" shows that the
  // repair stayed with the fallback.
  const auto answered = Generator{runner, selection, researcher}.run_with_fallback_for<Status>(
      "How are things?", {.agent = {"custom", "", "false"}});
  EXPECT_EQ(answered.value.status, "mended");
  EXPECT_EQ(answered.runner, "claude");
}

class Chat : public WithTutor {
 protected:
  ChatReply ask(std::string lesson = good_body()) {
    // The question contains a template placeholder on purpose: the learner's words must reach the
    // prompt as typed and not be filled in.
    return answer_course_question_for(generator, "Why {{COURSE}}?", {},
                                      {.focus = "system-design", .course = std::move(lesson)},
                                      {.subject_id = "system-design", .runner = "claude"}, {});
  }

  // Tests alter this reply freely, since GoogleTest builds a new fixture for each test.
  ChatReply good = json::read<ChatReply>(test::Tutor::usual("chat.json"));
};

TEST_F(Chat, RepliesAreHeldToTheirRules) {
  // Each case puts one value into a good reply by JSON pointer. Index 3 is one past the last
  // follow-up and so appends a fourth. The case with 177 letters has three words, within the 3-22
  // range, so it fails on its length of 181 characters. The last case shows that case and outer
  // spaces do not make two questions distinct.
  const std::tuple<const char*, Json, const char*> cases[]{
      {"/answer", filler(11), "answer must contain 12-500 words, found 11"},
      {"/answer", filler(12), "passes"},
      {"/answer", filler(501), "answer must contain 12-500 words, found 501"},
      {"/answer", "Great question. " + filler(12), "reads like a machine wrote it: "},
      {"/section", "Core", "section must exactly match one supplied course heading"},
      {"/follow_ups/3", "And a fourth?", "exactly three follow-up questions are required, found 4"},
      {"/follow_ups/0", filler(2), "each follow-up must be a focused 3-22 word question"},
      {"/follow_ups/0", filler(22), "passes"},
      {"/follow_ups/0", filler(23), "each follow-up must be"},
      {"/follow_ups/0", "a b " + std::string(177, 'c'), "each follow-up must be"},
      {"/follow_ups/2", " " + text::upper(good.follow_ups[0]), "follow-up questions must be dis"}};
  const std::string_view headings[]{"Core mechanics"};
  for (const auto& [path, value, finding] : cases) {
    Json changed = json::to_value(good);
    changed[Json::json_pointer{path}] = value;
    auto reply = json::from_value<ChatReply>(changed);
    EXPECT_THAT(validate_chat_reply(reply, headings).value_or("passes"), StartsWith(finding));
  }
}

TEST_F(Chat, AReplyTakesTheLessonsSpellingOfItsSection) {
  good.section = "MENTAL model ";
  tutor.answer("chat", json::write(good));
  EXPECT_EQ(ask().section, "Mental model");
  EXPECT_THAT(tutor.prompts("chat"),
              ElementsAre(AllOf(HasSubstr("<question>\nWhy {{COURSE}}?\n</question>"),
                                HasSubstr("one specific System Design course"))));
}

TEST_F(Chat, ABadReplyGetsOneCorrection) {
  good.follow_ups.pop_back();
  tutor.answer("chat", json::write(good));
  EXPECT_EQ(ask().follow_ups.size(), 3);
  EXPECT_THAT(tutor.prompts("chat-correction"), ElementsAre(HasSubstr("required, found 2")));

  // Now the correction is as short as the first reply, so the second ask() fails after its two
  // calls, which brings the total to four.
  tutor.answer("chat-correction", json::write(good));
  EXPECT_EQ(test::error_of([&] { ask(); }),
            "could not parse agent output: course chat failed validation after one same-provider "
            "correction: exactly three follow-up questions are required, found 2");
  EXPECT_EQ(tutor.calls().size(), 4);
}

TEST_F(Chat, NeedsAHeadingToPointAt) {
  // Hash signs without a title are no heading, and the refusal comes before any call is spent.
  EXPECT_THAT(test::error_of([&] { ask("plain text\n##"); }), EndsWith("one markdown heading"));
  EXPECT_THAT(tutor.calls(), IsEmpty());
}

}  // namespace
}  // namespace reva::generator
