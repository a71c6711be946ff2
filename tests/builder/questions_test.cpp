/*
 * Exercises the step between questions the tutor has written and those a course keeps, for the
 * entry bank and for practice, and the tidying of review findings. The two question functions
 * return a variant of a result or a text of problems; std::get throws when the other one is held,
 * which fails the test. Questions are mostly built from good(), which passes every check, with one
 * thing spoiled at a time.
 */
#include <variant>

#include <gmock/gmock.h>

#include "base/text.hpp"
#include "builder/bank.hpp"
#include "builder/practice.hpp"
#include "builder/review.hpp"
#include "custom/normalize.hpp"
#include "support/own_class.hpp"

namespace reva::class_builder {
namespace {

using namespace testing;
using domain::custom::CourseDraft;

// Topics by stage: ownership and borrowing in foundations, lifetimes in mechanisms, traits in
// production, async-io in synthesis, macros elective.
WrittenQuestion good(std::string topic) {
  // The spaces round the answer are deliberate: it has to be trimmed before it can match the first
  // choice.
  return {.topic = std::move(topic),
          .label = "Reading the rules",
          .prompt = "What does the compiler check first?",
          .choices = {"Ownership", "Speed", "Style", "Names"},
          .answer = " Ownership ",
          .explanation = "It checks ownership before anything else.",
          .source = "https://book.doc.rust-lang.org/x.html"};
}

std::vector<WrittenQuestion> three_a_stage() {
  std::vector<WrittenQuestion> written;
  // One core topic stands for each of the four stages, in stage order. Later tests rely on the
  // positions: 0 to 2 ownership, 3 to 5 lifetimes, 6 to 8 traits, 9 to 11 async-io.
  for (const auto* topic : {"ownership", "lifetimes", "traits", "async-io"}) {
    for (int i = 0; i < 3; ++i) written.push_back(good(topic));
  }
  return written;
}

// Shared by the tests below and const; a test that needs another label changes a copy.
const CourseDraft draft = domain::custom::normalize(test::valid_draft());

TEST(Bank, TwelveGoodQuestionsMakeTheBankAndAFourthOfAStageIsDropped) {
  auto written = three_a_stage();
  // borrowing shares the foundations stage with ownership, which now has four questions. The first
  // three in written order stay, so borrowing is kept as the second and the last ownership
  // question goes, without being reported as a problem.
  written.insert(written.begin() + 1, good("borrowing"));
  const auto bank =
      std::get<domain::placement::Bank>(bank_from_written(draft, written, "20260301"));
  ASSERT_EQ(bank.questions.size(), 12);
  const auto& first = bank.questions.front();
  EXPECT_EQ(first.id, "custom-rust-entry-1");
  EXPECT_EQ(first.criterion, "custom-rust-criterion-1");
  EXPECT_EQ(first.competency, "custom-rust-ownership");
  EXPECT_EQ(first.entry_point, "foundations");
  // The answer is stored as a number in text form, not as the words: Ownership is the first choice
  // and becomes 1.
  EXPECT_EQ(first.answer, "1");
  EXPECT_EQ(bank.version, "written-20260301");
  EXPECT_EQ(bank.questions[1].competency, "custom-rust-borrowing");
  EXPECT_EQ(bank.questions[3].competency, "custom-rust-lifetimes");
}

TEST(Bank, EveryProblemIsNamedEvenWhenTwelvePass) {
  auto written = three_a_stage();
  // Twelve good questions come first, so the faults are numbered from 13. The quote and the line
  // break in the unknown topic are written out as escapes, which keeps each problem on a line of
  // its own.
  const std::vector<std::pair<WrittenQuestion, std::string>> faults{
      {{.topic = "Own\"er\n"}, "question 13: topic \"Own\\\"er\\n\" is not in the course"},
      {[] {
         auto q = good("traits");
         q.label = " ";
         return q;
       }(),
       "question 14: prompt, label and explanation are all required"},
      {[] {
         // Trimming makes " a" equal to "a" and empties " ", so five entries come down to three
         // distinct choices.
         auto q = good("traits");
         q.choices = {"a", " a", "b", "c", " "};
         return q;
       }(),
       "question 15: exactly four distinct choices"},
      {[] {
         auto q = good("traits");
         q.answer = "ownership";
         return q;
       }(),
       "question 16: the answer must be one of the choices, word for word"},
      {[] {
         // The host contains a familiar name but ends in another domain, so a plain substring
         // search would wrongly accept it.
         auto q = good("traits");
         q.source = "https://evil-doc.rust-lang.org.example/";
         return q;
       }(),
       "question 17: the source must be on the course's hosts"},
      {good("macros"), "question 18: macros is an elective; sample a core topic"}};
  for (const auto& [question, problem] : faults) written.push_back(question);
  // One faulty question is enough to turn the whole result into text, even with a full bank beside
  // it.
  const auto problems = std::get<std::string>(bank_from_written(draft, written, "x"));
  std::vector<std::string> expected;
  for (const auto& [question, problem] : faults) expected.push_back(problem);
  EXPECT_EQ(problems, text::join(expected, "\n"));
}

TEST(Bank, AShortStageIsReportedWithItsCount) {
  auto written = three_a_stage();
  // Positions 6 to 8 are the three traits questions, the whole of the production stage.
  written.erase(written.begin() + 6, written.begin() + 9);
  EXPECT_EQ(std::get<std::string>(bank_from_written(draft, written, "x")),
            "the production stage has 0 usable question(s); it needs 3, each on a core topic of "
            "that stage");
}

TEST(Practice, HalfOfThoseWantedMustComeBack) {
  const auto stamp = "20260301093000";
  const std::vector<WrittenQuestion> three{good("ownership"), good("borrowing"), good("ownership")};
  auto six = three;
  // Three of the six are in the wrong stage. The three left are exactly half of those wanted,
  // which is enough, and the others are reported by their written number.
  for (int i = 0; i < 3; ++i) six.push_back(good("traits"));
  const auto [kept, dropped] =
      std::get<Practice>(practice_from_written(draft, "foundations", 6, stamp, six));
  ASSERT_EQ(kept.size(), 3);
  EXPECT_THAT(dropped,
              ElementsAre("question 4: traits is in the production stage, not foundations",
                          "question 5: traits is in the production stage, not foundations",
                          "question 6: traits is in the production stage, not foundations"));
  // Three of five is more than half, so the set stands; the shortfall is listed among the dropped
  // although no question was at fault.
  EXPECT_THAT(
      std::get<Practice>(practice_from_written(draft, "foundations", 5, stamp, three)).dropped,
      ElementsAre("2 of the 5 were not written"));
  EXPECT_EQ(kept[2].id, "custom-rust-practice-20260301093000-3");
  // A practice question is its own criterion, whereas the bank gives criteria separate ids.
  EXPECT_EQ(kept[2].criterion, kept[2].id);

  // One usable question of four wanted is below half. Since a question was refused, the text gives
  // that reason instead of a count.
  const std::vector<WrittenQuestion> two{good("ownership"), good("traits")};
  EXPECT_EQ(std::get<std::string>(practice_from_written(draft, "foundations", 4, stamp, two)),
            "question 2: traits is in the production stage, not foundations");
  // Both questions are good but three were needed, and with no fault to name the text gives the
  // count.
  EXPECT_EQ(std::get<std::string>(practice_from_written(draft, "foundations", 6, stamp,
                                                        {good("ownership"), good("borrowing")})),
            "only 2 of 6 questions came back");
  // Nothing came back of nothing wanted, yet the result is a text and not an empty Practice.
  EXPECT_TRUE(std::holds_alternative<std::string>(practice_from_written(draft, "x", 0, stamp, {})));
}

TEST(Practice, ThePromptListsTheStageAndAtMostSixtyHeldQuestions) {
  std::vector<std::string> held;
  // Fifteen more than the prompt has room for; the first sixty are listed and the rest left out.
  for (int i = 1; i <= 75; ++i) held.push_back("held " + std::to_string(i));
  auto renamed = draft;
  renamed.entry_points[0].label = "First steps";
  const auto prompt = practice_prompt(test::rust_brief(), renamed, "foundations",
                                      stage_label(renamed, "foundations"), 8, held);
  EXPECT_THAT(prompt, StartsWith("Write 8 practice questions for the \"First steps\" stage"));
  EXPECT_THAT(prompt, HasSubstr("- borrowing [elective]: Working with borrowing; outcome: "));
  EXPECT_THAT(prompt, HasSubstr("- held 60\n\nReturn ONLY"));
  EXPECT_THAT(prompt, Not(HasSubstr("held 61")));
  // An id without an entry point serves as its own label.
  EXPECT_EQ(stage_label(renamed, "other"), "other");
}

TEST(Review, FindingsAreCleanedAndOrderedByWeight) {
  using domain::custom::ReviewFinding;
  // Covers the cleaning rules together: case and spaces in a severity are evened out, an unknown
  // severity becomes medium, and a blank message drops the finding. A topic has to match a slug
  // exactly, so "Traits" is cleared while its finding stays. Findings of equal weight keep their
  // order, b before e and a before d.
  const std::vector<ReviewFinding> answer{{.severity = "low", .topic = "Traits", .message = "a"},
                                          {.severity = "High", .topic = "traits", .message = "b"},
                                          {.severity = "critical", .message = "c"},
                                          {.severity = "high", .message = "   "},
                                          {.severity = " low ", .message = "d"},
                                          {.severity = "high", .message = "e"}};
  const auto kept = cleaned(answer, draft);
  std::vector<std::string> order;
  for (const auto& finding : kept) order.push_back(finding.severity + ":" + finding.message);
  EXPECT_THAT(order, ElementsAre("high:b", "high:e", "medium:c", "low:a", "low:d"));
  EXPECT_EQ(kept[0].topic, "traits");
  EXPECT_EQ(kept[3].topic, "");

  // Seventy identical findings come down to sixty, so the limit is on the count and repeats are
  // not merged.
  std::vector<ReviewFinding> many(70, {.severity = "low", .message = "same"});
  EXPECT_EQ(cleaned(many, draft).size(), 60);
  // An empty topic leaves no trailing comma in the brackets, and the message is trimmed.
  EXPECT_EQ(
      earlier_text({{.severity = "high", .topic = "traits", .message = " m ", .status = "fixed"},
                    {.severity = "low", .message = "n", .status = "dismissed"}}),
      "- [high, fixed, traits] m\n- [low, dismissed] n");
}

}  // namespace
}  // namespace reva::class_builder
