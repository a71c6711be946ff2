/*
 * Tests the fixed rules that a lesson is measured against without asking an agent: the reading
 * hint lines, the word budget, the splitting of a body into sections, and the checks on body and
 * metadata. Most tables start from material that passes and break one thing, so the expected text
 * names the rule that speaks first. The checks return nothing when all is well, which the tables
 * turn into "passes" to compare both outcomes alike. The last test covers the lookup of the
 * built-in reference lessons.
 */
#include "base/text.hpp"
#include "catalog/catalog.hpp"
#include "fixture.hpp"
#include "generation/fallback.hpp"
#include "generation/lesson/checks.hpp"
#include "generation/lesson/sections.hpp"
#include "generation/lesson/shape.hpp"

namespace reva::generator {
namespace {

using lesson_shape::Hint;
using testing::AllOf;
using testing::HasSubstr;
using testing::StartsWith;

TEST(ReadingHint, IsReadInItsUsualSpellings) {
  using lesson_shape::parse_hint_line;
  EXPECT_EQ(parse_hint_line("*~2 min · Read closely.*"), (Hint{2, "Read closely."}));
  EXPECT_EQ(parse_hint_line(" _~3 mins - skim_ "), (Hint{3, "skim"}));
  EXPECT_EQ(parse_hint_line("*≈5 minutes | look*"), (Hint{5, "look"}));
  EXPECT_EQ(parse_hint_line("*~0min·the table*"), (Hint{0, "the table"}));
  // The marks around a hint must be single and matching, "min" is lower case, and the tilde and
  // digits are required. A number too large to hold is refused, not wrapped around.
  for (const auto* line : {"", "*", "*2 min*", "**~2 min · x**", "*~2 Min · x*", "*~two min · x*",
                           "~2 min · x", "*~2 min · x_", "*~ min · x*", "*~99999999999 min · x*"}) {
    EXPECT_EQ(parse_hint_line(line), std::nullopt) << line;
  }
}

TEST(ReadingHint, SurvivesARewrite) {
  using lesson_shape::keep_hint;
  // The old hint is carried over when the new text has none, with a blank line after it and the
  // stray line breaks removed. A hint in the new text wins, and one that is not the first line
  // with text in the old section does not count.
  EXPECT_EQ(keep_hint("\n*~3 min · x*\r\nold", "\n new"), "*~3 min · x*\n\nnew");
  EXPECT_EQ(keep_hint("*~3 min · x*\nold", "*~1 min · y*\nnew"), "*~1 min · y*\nnew");
  EXPECT_EQ(keep_hint("old\n*~3 min · x*", "new"), "new");
}

TEST(Budget, ScalesBetweenHalfAnHourAndAnHour) {
  const auto line = [](int minutes) { return LessonBudget::for_minutes(minutes).prompt_line(); };
  // The limits grow from 1200 and 2600 words at 30 minutes to one and a half times that at 60. At
  // 45 minutes the factor is 1.25, which gives 1500 and 3250, and the three shares of 21, 15 and 9
  // minutes add up to the whole.
  EXPECT_THAT(line(45), AllOf(HasSubstr("45 minutes, about 21 to read, 15 to practise and 9 to"),
                              HasSubstr("1875-2625"), HasSubstr("below 1500 or above 3250"),
                              HasSubstr("125%")));
  // Lengths outside 30 to 60 minutes are moved to the nearer end, so 10 reads as 30 and 90 as 60.
  EXPECT_EQ(line(10), line(30));
  EXPECT_EQ(line(90), line(60));
  EXPECT_THAT(line(90), HasSubstr("below 1800 or above 3900"));
}

TEST(Sections, HeadingsAreRespelledOutsideFences) {
  // The backticks inside the tilde fence do not close it, so the heading there stays as it is. A
  // hash sign without a space and a run of seven are no headings either. The second "Core
  // mechanics" drops to level three, because a title may open its section only once.
  EXPECT_EQ(normalize_course_headings("# core Mechanics ##\n~~~\n```\n# mental model\n~~~\n"
                                      "#Mental model\n####### Mental model\n## Core mechanics\n"),
            "## Core mechanics\n~~~\n```\n# mental model\n~~~\n"
            "#Mental model\n####### Mental model\n### Core mechanics\n");
}

TEST(Sections, OneIsTakenOutOfATalkativeAnswer) {
  // Line ends are unified, the section's own heading is dropped and the next real heading ends the
  // text. The heading inside the fence must not end it, or the code block would be cut in two.
  EXPECT_EQ(extract_single_section("\r\n### mental model\r\n\r\n- a\r\n```\n## Key takeaways\n```\n"
                                   "\n## Runnable experiment\nmore"),
            "- a\n```\n## Key takeaways\n```");
  EXPECT_EQ(extract_single_section("## Mental model\n"), "");
}

TEST(Sections, SplittingAndRebuildingLosesNothing) {
  EXPECT_EQ(rebuild_course_body(split_course_sections(good_body())), good_body());
}

TEST(BodyCheck, PassesTheGoodLessonAtEveryLength) {
  for (const int minutes : {30, 45, 60}) {
    EXPECT_EQ(validate_course_body(good_body(), LessonBudget::for_minutes(minutes)), std::nullopt);
  }
}

TEST(BodyCheck, NamesTheFirstBrokenRule) {
  const auto good = good_body();
  const auto replaced = [&](auto from, auto to) { return text::replace_all(good, from, to); };
  const auto padded_to = [&](std::size_t words) {
    // The subtraction is unsigned, so the wanted count must not be below that of the good lesson,
    // or it would wrap around to a huge number.
    return good + filler(words - text::word_count(good));
  };
  // The order of the checks matters here. 1199 filler words also lack every section, but the word
  // count speaks first; one more word lets the section check have its turn. Renaming a heading
  // makes the check meet "Core mechanics" where it expected "The simple version". The space before
  // "mermaid" stops that block from counting as a diagram.
  const std::pair<std::string, std::string_view> cases[]{
      {filler(1199), "course is too thin: only 1199 words; at least 1200 are required for a 30-"},
      {filler(1200), "course missing required section ## Why this matters"},
      {replaced("## The simple version", "## Simply put"),
       "course section ## Core mechanics is out of order; expected ## The simple version"},
      {good + "## Mental model",
       "course section ## Mental model is out of order; expected the end of the lesson"},
      {with_section(good, "Key takeaways", filler(39)),
       "course section ## Key takeaways is too thin: 39 words; at least 40 are required"},
      {"```\n## Core mechanics\n```\n" + good, "course introduces mechanics before the simple"},
      {replaced("analogy breaks", "picture ends"), "simple explanation does not state where"},
      {padded_to(2600), "passes"},
      {padded_to(2601), "course is too long: 2601 words; at most 2600 fit"},
      {without_hint(without_hint(good, "Mental model"), "Key takeaways"),
       "course sections without a reading hint line: Mental model, Key takeaways; each"},
      {replaced("```mermaid\nflow", "``` mermaid\nflow"), "course has 1 mermaid diagram(s)"},
      {good + "I hope this helps.", "reads like a machine wrote it: "}};
  for (const auto& [body, finding] : cases) {
    EXPECT_THAT(validate_course_body(body, {}).value_or("passes"),
                StartsWith(std::string{finding}));
  }
}

TEST(BodyCheck, ReportsHowShortEachSectionIs) {
  // At 60 minutes the section needs 135 words, so 100 leave it 35 short.
  EXPECT_THAT(course_depth_report(with_section(good_body(), "Mental model", filler(100)),
                                  LessonBudget::for_minutes(60)),
              HasSubstr("meets its minimum\n- `## Mental model`: 100 words, needs 135, SHORT by "
                        "about 35 words\n"));
  // A body that cannot be split still gets its total reported, with the reason for the failed
  // split in place of the section lines.
  EXPECT_EQ(
      course_depth_report("two words", {}),
      "- whole course: 2 words, needs at least 1200 and at most 2600\n- sections could not be "
      "measured: course missing required section ## Why this matters");
}

TEST(MetadataCheck, NamesTheFirstBrokenRule) {
  // Positions in the messages count from 1 while the pointers count from 0, and choices/4 appends
  // a fifth choice. Choices are compared without outer spaces, so "a" and " a" clash. The correct
  // answer must repeat the text of a choice; a letter such as "D" does not do.
  const std::tuple<const char*, Json, const char*> cases[]{
      {"/title", " ", "course title is empty"},
      {"/exit_questions", Json::array(), "expected 5 exit questions, got 0"},
      {"/exit_questions/0/prompt", "", "exit question 1: prompt must be nonempty"},
      {"/exit_questions/1/choices/4", "a fifth", "exit question 2: choices must contain exactly"},
      {"/exit_questions/2/choices", {"a", " a", "b", "c"}, "exit question 3: the four choices"},
      {"/exit_questions/3/correct_answer", "D", "exit question 4: correct_answer must equal"},
      {"/exit_questions/4/correct_answer", " A stock of 0 and two paid orders ", "passes"},
      {"/exit_questions/4/explanation", "", "exit question 5: explanation must identify"},
      {"/exit_questions/4/section", "", "exit question 5: section and learning_objective"},
      {"/exercise", nullptr, "course is missing structured exercise"},
      {"/exercise/instructions", filler(60), "passes"},
      {"/exercise/instructions", filler(59), "structured exercise needs"},
      {"/exercise/deliverable", nullptr, "structured exercise needs"},
      {"/exercise/hints/0", " ", "structured exercise needs"},
      {"/resources/0/url", "HTTPS://etcd.io", "resource URL must be absolute HTTP(S)"}};
  for (const auto& [path, value, finding] : cases) {
    Json lesson = json::parse(test::Tutor::usual("metadata.json"));
    // The cases that pass do so with this empty body, so the metadata check does not judge the
    // lesson text.
    lesson["markdown"] = "";
    lesson[Json::json_pointer{path}] = value;
    EXPECT_THAT(
        validate_course_metadata(json::from_value<GeneratedCourse>(lesson)).value_or("passes"),
        StartsWith(finding));
  }
}

TEST(ReferenceLessons, AreFoundByCourseAndSlug) {
  for (const auto& course : catalog::built_in()) {
    for (const auto document : course.reference_lesson_documents) {
      const auto slug = json::text_at(json::parse(document), "/slug").value();
      // Every built-in document has to be found under the slug it states itself, in its own
      // course; value() throws when one is not.
      EXPECT_EQ(fallback_for_slug(course.id, slug).value().questions.size(), 5) << slug;
    }
  }
  EXPECT_EQ(fallback_for_slug("system-design", "idempotency").value().kind, "remediation");
  // The slug exists, but in another course, so a lookup must never fall back on the slug alone.
  EXPECT_FALSE(fallback_for_slug("javascript", "idempotency"));
  EXPECT_FALSE(fallback_for_slug("nowhere", "idempotency"));
}

}  // namespace
}  // namespace reva::generator
