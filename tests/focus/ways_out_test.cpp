#include <gmock/gmock.h>

#include "base/error.hpp"
#include "focus/kiosk/escape_phrase.hpp"
#include "focus/kiosk/release_token.hpp"
#include "focus/recovery/console.hpp"
#include "storage/config.hpp"
#include "support/database.hpp"
#include "support/sandbox.hpp"
#include "support/timetable.hpp"

namespace reva {
namespace {

using namespace std::chrono_literals;
using recovery::Stage;
using testing::ElementsAre;
using testing::MatchesRegex;

class EscapePhrase : public testing::Test {
 protected:
  std::string attempt(std::string_view typed, std::chrono::seconds at = {}) try {
    return kiosk::verify_escape(db, failures, typed, Moment{at}) ? "yes" : "no";
  } catch (const Refusal& refusal) {
    return refusal.what();
  }

  const std::string phrase = "Ääääääääääääääääääää";
  Connection db = test::study_database();
  kiosk::EscapeFailures failures;
};

TEST_F(EscapePhrase, MustBeFortyBytesLongAndTypedExactly) {
  EXPECT_EQ(attempt(""), "escape phrase is not safely configured");
  test::store_setting(db, "escape_phrase", std::string(39, 'a') + "  ");
  EXPECT_EQ(attempt(std::string(39, 'a')), "escape phrase is not safely configured");
  EXPECT_TRUE(failures.empty());

  test::store_setting(db, "escape_phrase", phrase + "\n");
  for (const auto& wrong : {phrase.substr(0, 38), phrase + "!", "ä" + phrase.substr(2)}) {
    EXPECT_EQ(attempt(wrong), "no") << wrong;
    EXPECT_EQ(attempt("  " + phrase), "yes");
  }
}

TEST_F(EscapePhrase, ThreeWrongAttemptsCloseItForAMinute) {
  test::store_setting(db, "escape_phrase", phrase);
  for (const auto at : {0s, 10s, 20s}) EXPECT_EQ(attempt("wrong", at), "no");
  EXPECT_EQ(attempt(phrase, 59s), "too many attempts, wait 60 seconds");
  EXPECT_EQ(attempt(phrase, 60s), "yes");
  for (const auto at : {61s, 62s, 63s}) EXPECT_EQ(attempt("wrong", at), "no");
}

TEST(ReleaseToken, IsFoundOnlyInItsPlaces) {
  const std::pair<const char*, bool> places[] = {
      {"home/vellacord-unlock", true},   {"tmp/kvt-unlock", true},
      {"stick/vellacord-unlock", true},  {"stick/folder/kvt-unlock", true},
      {"home/folder/kvt-unlock", false}, {"stick/folder/deeper/vellacord-unlock", false}};
  for (const auto& [place, found] : places) {
    const auto token = test::sandbox() / place;
    files::make_folders(token.parent_path());
    files::write_whole(token, "");
    EXPECT_EQ(kiosk::release_token({test::sandbox() / "unplugged", test::sandbox() / "stick"}),
              found ? std::optional{token} : std::nullopt);
    files::remove(token);
  }
}

TEST(Valve, OpensOnEveryFifthPressWithinTenSeconds) {
  recovery::Valve valve;
  const auto press = [&](std::chrono::milliseconds at) { return valve.press(Moment{at}); };
  for (const auto at : {0ms, 3000ms, 6000ms, 9000ms, 10001ms}) EXPECT_FALSE(press(at));
  EXPECT_TRUE(press(13000ms));
  for (int again = 0; again < 4; ++again) EXPECT_FALSE(press(13001ms));
  EXPECT_TRUE(press(13001ms));
}

class Console : public testing::Test {
 protected:
  recovery::Reply type(std::string_view line, Moment::duration at = {}) {
    const auto verify = [](std::string_view phrase) {
      if (phrase == "again") throw Refusal("too many attempts");
      return phrase == "Let  me out";
    };
    return recovery::step(stage, line, {[] { return recovery::Lines{"desk: LOCKED"}; }, verify},
                          Moment{at});
  }

  Stage stage;
};

TEST_F(Console, ReleasesOnlyAtTheTopOfItsLadder) {
  const struct {
    Stage::Kind from;
    const char* line;
    const char* reply_starts;
    Stage::Kind to;
  } steps[] = {
      {Stage::NotStarted, "confirm", "Start with: unlock", Stage::NotStarted},
      {Stage::NotStarted, "phrase Let  me out", "Confirm the challenge", Stage::NotStarted},
      {Stage::NotStarted, "release", "The phrase has to be", Stage::NotStarted},
      {Stage::NotStarted, "Open sesame", "Unknown command: open. Type help.", Stage::NotStarted},
      {Stage::NotStarted, "Open\x1b[2J sesame", "Unknown command: open\\u001b[2j. Type help.",
       Stage::NotStarted},
      {Stage::CodeIssued, "confirm", "That is not the code.", Stage::CodeIssued},
      {Stage::CodeIssued, "phrase Let  me out", "Confirm the challenge", Stage::CodeIssued},
      {Stage::CodeIssued, " CONFIRM\tab23cd ", "Confirmed.", Stage::CodeConfirmed},
      {Stage::CodeConfirmed, "release", "The phrase has to be", Stage::CodeConfirmed},
      {Stage::CodeConfirmed, "phrase let  me out", "That is not your", Stage::CodeConfirmed},
      {Stage::CodeConfirmed, "phrase again", "too many attempts", Stage::CodeConfirmed},
      {Stage::CodeConfirmed, "phrase  Let  me out", "Phrase accepted.", Stage::PhraseAccepted},
      {Stage::PhraseAccepted, "?", "Vellacord recovery console.", Stage::PhraseAccepted},
      {Stage::PhraseAccepted, "cancel", "Sequence cancelled.", Stage::NotStarted},
      {Stage::PhraseAccepted, "unlock", "desk: LOCKED", Stage::CodeIssued},
      {Stage::PhraseAccepted, "release", "Released.", Stage::NotStarted}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.line);
    stage = {step.from, "AB23CD"};
    const auto reply = type(step.line);
    EXPECT_THAT(reply.lines.at(0), testing::StartsWith(step.reply_starts));
    EXPECT_EQ(reply.released, &step == std::end(steps) - 1);
    EXPECT_EQ(stage.kind, step.to);
  }
  EXPECT_TRUE(type("  ").lines.empty());
  EXPECT_TRUE(type("Quit").close);
  EXPECT_EQ(type("help").lines.size(), 12u);
}

TEST_F(Console, ACodeLastsFiveMinutes) {
  EXPECT_THAT(type("UNLOCK").lines.at(3), MatchesRegex("Challenge code: [A-HJ-NP-Z2-9]{6}"));
  type("confirm wrong", 200s);
  EXPECT_THAT(type("status").lines,
              ElementsAre("desk: LOCKED", "sequence: waiting for: confirm <code>"));
  EXPECT_THAT(type("confirm " + stage.code, 300s + 1ns).lines,
              ElementsAre("That code has expired. Type: unlock"));
  EXPECT_EQ(stage.kind, Stage::NotStarted);

  type("unlock", 400s);
  EXPECT_EQ(type("confirm " + stage.code, 700s).lines.at(0), "Confirmed.");
}

}  // namespace
}  // namespace reva
