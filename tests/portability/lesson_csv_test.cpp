/*
 * Builds LessonDocument values by hand, with no database, and checks the text that csv() writes
 * for them. Most tests go through lines_of, which checks the opening mark, the header and the last
 * line ending, then hands back the rows to be matched as whole strings. Because a row is compared
 * with its commas, a column added, removed or moved breaks nearly every expectation here. Two
 * tests call the helpers directly: field, which writes one cell, and split_sections, which cuts
 * the markdown.
 */
#include "portability/lesson_csv.hpp"

#include <gmock/gmock.h>

#include "base/text.hpp"

namespace reva::lesson_export {
namespace {

using testing::ElementsAre;

// Fourteen columns, so a row without quoted commas has thirteen commas, however few of its cells
// are filled.
const std::string header =
    "kind,position,section,text,detail,choice_a,choice_b,choice_c,choice_d,correct_answer,"
    "explanation,your_answer,result,url\r\n";

/// The lines after the byte order mark and the header, without their "\r\n".
std::vector<std::string> lines_of(const LessonDocument& document) {
  const auto text = document.csv();
  // Fatal assertions need a function that returns void, so these are EXPECTs and the splitting
  // below runs even after a mismatch.
  EXPECT_TRUE(text.starts_with("\xEF\xBB\xBF" + header));
  EXPECT_TRUE(text.ends_with("\r\n"));
  std::vector<std::string> lines;
  // The 3 is the length in bytes of the byte order mark.
  const auto body = text.substr(3 + header.size());
  // Only the pair "\r\n" ends a row. A lone "\n" belongs to a quoted cell, so a text of two lines
  // stays in one entry.
  for (const auto line : text::split(body, "\r\n")) {
    lines.emplace_back(line);
  }
  // The text ends with "\r\n", so the split leaves an empty piece after the last row.
  lines.pop_back();
  return lines;
}

// ElementsAre fixes the number and order of the rows as well. An empty category still gets its
// row, while a score or tutor that was not set gets none.
TEST(LessonCsv, ABareLessonHasItsSevenFacts) {
  const LessonDocument bare{.class_label = "SD",
                            .title = "Hashing",
                            .topic = "Rings",
                            .date = "2026-01-05",
                            .status = "in progress"};
  EXPECT_THAT(lines_of(bare),
              ElementsAre("meta,,title,Hashing,,,,,,,,,,", "meta,,topic,Rings,,,,,,,,,,",
                          "meta,,category,,,,,,,,,,,", "meta,,class,SD,,,,,,,,,,",
                          "meta,,date,2026-01-05,,,,,,,,,,", "meta,,status,in progress,,,,,,,,,,",
                          "meta,,answer_key,withheld until the check is submitted,,,,,,,,,,"));
}

// Only the first character decides on the apostrophe: "=SUM(A1)" gets one, "a=b" is written as it
// is. A cell that already starts with an apostrophe is quoted but gets no second one. Separators,
// quotes and line breaks cause quoting alone, and an inner quote is doubled.
TEST(LessonCsv, NoCellIsEverReadAsAFormula) {
  const std::vector<std::pair<std::string_view, std::string_view>> cells = {
      {"", ""},
      {"plain text", "plain text"},
      {"=SUM(A1)", "\"'=SUM(A1)\""},
      {"-5", "\"'-5\""},
      {"+1", "\"'+1\""},
      {"@here", "\"'@here\""},
      {"\tindented", "\"'\tindented\""},
      {"'quoted", "\"'quoted\""},
      {"a, b", "\"a, b\""},
      {"a; b", "\"a; b\""},
      {"a\tb", "\"a\tb\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"a=b", "a=b"},
  };
  for (const auto& [cell, written] : cells) EXPECT_EQ(field(cell), written) << cell;
}

// Text before the first heading becomes a section with an empty heading, and third-level headings
// stay in the body. A fence is closed only by its own kind: if the backticks inside the tildes
// ended that block, "## still code" would start a fourth section. Extra spaces and closing hashes
// are dropped from a heading.
TEST(LessonCsv, TheMarkdownIsCutAtItsSecondLevelHeadings) {
  const auto sections = split_sections(
      "Intro text.\r\n## Why this matters\nBecause.\n### Detail\n```\n## not a heading\n```\n"
      "~~~\n```\n## still code\n~~~\n##  Key takeaways ##\nRemember.");
  // Stops the test here on a wrong count, since the lines below index into the sections.
  ASSERT_EQ(sections.size(), 3);
  EXPECT_EQ(sections[0].heading, "");
  EXPECT_EQ(sections[0].body, "Intro text.");
  EXPECT_EQ(sections[1].heading, "Why this matters");
  EXPECT_EQ(sections[1].body,
            "Because.\n### Detail\n```\n## not a heading\n```\n~~~\n```\n## still code\n~~~");
  EXPECT_EQ(sections[2].heading, "Key takeaways");
  // With no text before the first heading there is no empty section in front of it.
  EXPECT_TRUE(split_sections("## First\nBody")[0].heading == "First");
}

// The odd values are deliberate: six choices for four columns, a blank deliverable, an empty first
// hint and a reflection with spaces around it.
TEST(LessonCsv, EveryPartOfALessonHasItsRows) {
  LessonDocument lesson{.title = "Hashing",
                        .score = 0.875,
                        .tutor = "claude",
                        .answer_key = true,
                        .research_note = "From the docs",
                        .review_notes = {"Checked"},
                        .markdown = "## One\nFirst",
                        .resources = {{"Docs", "https://example.com/a", "docs", "It explains"}},
                        .exercise = ExerciseDocument{.title = "Build",
                                                     .instructions = "Do it",
                                                     .deliverable = " ",
                                                     .hints = {"", "Look"},
                                                     .reflection = "  fine  ",
                                                     .completed = true}};
  lesson.questions = {
      {.position = 1,
       .prompt = "Which?",
       .choices = {"a", "b", "c", "d", "e", "f"},
       .correct_answer = "b",
       .explanation = "Because",
       .your_answer = "a",
       .result = "incorrect"},
      {.position = 2, .prompt = "Two?", .choices = {"x", "y"}},
  };
  const auto lines = lines_of(lesson);
  // The order is free and further rows are allowed, but each listed row must match in full.
  // Choices e and f find no column, and a question with two choices leaves the other two cells
  // blank. The empty hint keeps its row, so "Look" keeps position 2.
  EXPECT_THAT(lines, testing::IsSupersetOf({
                         "meta,,score,88%,,,,,,,,,,",
                         "meta,,tutor,claude,,,,,,,,,,",
                         "meta,,answer_key,included,,,,,,,,,,",
                         "meta,,sources,From the docs,,,,,,,,,,",
                         "meta,,editor_note,Checked,,,,,,,,,,",
                         "section,1,One,First,,,,,,,,,,",
                         "resource,1,docs,Docs,It explains,,,,,,,,,https://example.com/a",
                         "exercise,,,Build,Do it,,,,,,,,,",
                         "exercise_hint,1,,,,,,,,,,,,",
                         "exercise_hint,2,,Look,,,,,,,,,,",
                         "exercise_reflection,,,fine,,,,,,,,,,",
                         "exercise_status,,,completed,,,,,,,,,,",
                         "question,1,,Which?,,a,b,c,d,b,Because,a,incorrect,",
                         "question,2,,Two?,,x,y,,,,,,,",
                     }));
  // A superset match can't show that a row is missing, so the blank deliverable is counted on its
  // own.
  EXPECT_EQ(std::ranges::count_if(
                lines, [](const auto& line) { return line.starts_with("exercise_deliverable"); }),
            0);

  // Halves round up: 0.005 is half a percent and shows as 1%, where rounding to the even neighbour
  // would give 0%. The first element names std::pair so that the bare braces after it have a type
  // to follow.
  for (const auto& [score, shown] : {std::pair{0.5, "50%"}, {1.0, "100%"}, {0.005, "1%"}}) {
    lesson.score = score;
    EXPECT_THAT(lines_of(lesson),
                testing::Contains(fmt::format("meta,,score,{},,,,,,,,,,", shown)));
  }
}

// For a beginner, known headings are replaced whatever their case, and the heading as written
// moves to the detail column. A heading with no replacement, such as "Own", leaves detail empty.
// Questions take the same names, so they still point at the section the learner saw.
TEST(LessonCsv, ABeginnersSectionsAreNamedAsTheLearnerReadThem) {
  LessonDocument lesson{
      .title = "Hashing",
      .level = "beginner",
      .markdown = "## core MECHANICS \nSteps\n## Key takeaways\nKeep\n## Own\nMine",
      .questions = {{.position = 1, .prompt = "Which?", .section = "Core mechanics"},
                    {.position = 2, .prompt = "Why?", .section = "Why this matters"}},
      .check_reflection = "=Measure it"};
  EXPECT_THAT(lines_of(lesson), testing::IsSupersetOf({
                                    "section,1,How it works,Steps,core MECHANICS,,,,,,,,,",
                                    "section,2,Remember,Keep,Key takeaways,,,,,,,,,",
                                    "section,3,Own,Mine,,,,,,,,,,",
                                    "question,1,How it works,Which?,,,,,,,,,,",
                                    "question,2,Why this matters,Why?,,,,,,,,,,",
                                    "check_reflection,,,\"'=Measure it\",,,,,,,,,,",
                                }));
  // At any other level tried here the names stay as stored, even where heading and question differ
  // in case.
  lesson.level = "standard";
  EXPECT_THAT(lines_of(lesson), testing::IsSupersetOf({
                                    "section,1,core MECHANICS,Steps,,,,,,,,,,",
                                    "question,1,Core mechanics,Which?,,,,,,,,,,",
                                }));
}

// The shared columns change meaning by kind: section holds a phrase's note or a dialogue's
// speaker, text the German and detail the translation.
TEST(LessonCsv, ALanguageLessonListsItsPhrasesAndDialogue) {
  const LessonDocument lesson{
      .title = "Im Café",
      .language = LanguageDocument{.scenario = "Ordering",
                                   .can_do = "I can order",
                                   .phrases = {{"Ein Kaffee", "A coffee", "polite"}},
                                   .dialogue = {{"Anna", "Hallo", "Hello"}, {"Ben", "Hi", "Hi"}},
                                   .speaking_prompt = "Order",
                                   .writing_prompt = " ",
                                   .listen_text = "Hallo"}};
  EXPECT_THAT(lines_of(lesson),
              testing::IsSupersetOf(
                  {"meta,,scenario,Ordering,,,,,,,,,,", "meta,,can_do,I can order,,,,,,,,,,",
                   "phrase,1,polite,Ein Kaffee,A coffee,,,,,,,,,", "dialogue,2,Ben,Hi,Hi,,,,,,,,,",
                   "speaking_prompt,,,Order,,,,,,,,,,", "listening_text,,,Hallo,,,,,,,,,,"}));
  // These searches cover every cell of every row, so sample text containing one of the words would
  // fail them. The clipped "speaking_st" is meant to match speaking_status but not
  // speaking_prompt, which this lesson does have.
  EXPECT_THAT(lines_of(lesson), testing::Not(testing::Contains(testing::HasSubstr("topic"))));
  EXPECT_THAT(lines_of(lesson), testing::Not(testing::Contains(testing::HasSubstr("writing"))));
  EXPECT_THAT(lines_of(lesson), testing::Not(testing::Contains(testing::HasSubstr("speaking_st"))));
}

TEST(LessonCsv, ALanguageLessonHoldsTheLearnersWritingAndSpeaking) {
  LessonDocument lesson{
      .title = "Im Café",
      .language = LanguageDocument{
          .writing_prompt = "Write to a friend.",
          .work = language::Production{.writing_response = "Lieber Tom,\nich trinke Kaffee.",
                                       .speaking_completed = true,
                                       .confidence = 4}}};
  EXPECT_THAT(
      lines_of(lesson),
      testing::IsSupersetOf({"writing_response,,,\"Lieber Tom,\nich trinke Kaffee.\",,,,,,,,,,",
                             "speaking_status,,,completed,confidence 4 of 5,,,,,,,,,"}));
  // The confidence of 4 is still set, yet without completed speaking there is no row to carry it.
  lesson.language->work->speaking_completed = false;
  EXPECT_THAT(lines_of(lesson), testing::Not(testing::Contains(testing::HasSubstr("speaking_st"))));
}

}  // namespace
}  // namespace reva::lesson_export
