#include <gmock/gmock.h>

#include "base/text.hpp"
#include "fixture.hpp"
#include "video/lesson/text.hpp"

namespace reva::video::lesson {
namespace {

using namespace testing;

LessonSource parsed(std::string_view markdown, std::vector<generator::Resource> resources = {}) {
  return LessonSource::parse("study-1", "Given title", "standard", std::string{markdown},
                             std::move(resources));
}

TEST(LessonSource, TakesTheLessonApartOnce) {
  const auto lesson = test::lesson();
  EXPECT_EQ(lesson.title, "Caching at the edge");
  ASSERT_EQ(lesson.sections.size(), 3);
  EXPECT_EQ(lesson.sections[1].minutes, 4);
  EXPECT_EQ(lesson.sections[1].hint, "How a hit is served.");
  ASSERT_EQ(lesson.callouts.size(), 1);
  EXPECT_EQ(lesson.callouts[0].label, "Key idea");
  EXPECT_EQ(lesson.callouts[0].text, "A hit is served from memory. It never touches the disk.");
  ASSERT_EQ(lesson.diagrams.size(), 1);
  EXPECT_EQ(lesson.diagrams[0].caption, "The request path through the cache");
  ASSERT_EQ(lesson.code.size(), 1);
  EXPECT_EQ(lesson.code[0].lang, "python");
  EXPECT_THAT(lesson.links,
              ElementsAre("https://example.com/caching", "https://developer.example.org/caching"));
  EXPECT_EQ(lesson.catalogue(),
            "diagram:1: graph LR; Client-->Cache: The request path through the cache (in Core "
            "mechanics)\n"
            "code:1: python, 2 lines, from `def get(key):` (in Core mechanics)\n"
            "callout:1: Key idea: A hit is served from memory. It never touches the disk. (in "
            "Core mechanics)\n"
            "resource:1: HTTP caching <https://developer.example.org/caching>\n");
}

TEST(LessonSource, FencesCloseOnlyOnTheirOwnRun) {
  const auto lesson = parsed(
      "## A\n````mermaid\n```\nx\n`````\n```text\n```js\ny\n```\n~~~Mermaid\nz\n~~~\n```mermaid "
      "flow\nw\n```\n```\nleft open\n");
  ASSERT_EQ(lesson.diagrams.size(), 2);
  EXPECT_EQ(lesson.diagrams[0].text, "```\nx");
  EXPECT_EQ(lesson.diagrams[1].text, "z");
  ASSERT_EQ(lesson.code.size(), 2);
  EXPECT_EQ(lesson.code[0].text, "```js\ny");
  EXPECT_EQ(lesson.code[1].lang, "mermaid flow");
  EXPECT_THAT(lesson.sections[0].text, HasSubstr("left open"));
}

TEST(LessonSource, CollectsLinksAndCaptions) {
  const auto lesson = parsed(
      "# Heading title\n## A\nSee https://a.example/x, (https://b.example/y). Also "
      "http://c.example then https://d\n```mermaid\ng\n```\n\n**" +
          std::string(130, 'w').replace(10, 1, " ").replace(50, 1, " ").replace(95, 1, " ") +
          "**\n## B\n# Not a title\n",
      {{.title = "A", .url = "https://a.example/x"}, {.title = "E", .url = "https://e.example/"}});
  EXPECT_EQ(lesson.title, "Heading title");
  EXPECT_THAT(lesson.links, ElementsAre("https://a.example/x", "https://b.example/y",
                                        "http://c.example", "https://d", "https://e.example/"));
  EXPECT_TRUE(lesson.cites("https://e.example"));
  const auto caption = *lesson.diagrams[0].caption;
  EXPECT_TRUE(caption.ends_with("..."));
  EXPECT_LE(text::char_count(caption), 103);
}

TEST(LessonSource, LooksUpReferencesSectionsAndWords) {
  const auto lesson =
      parsed("## A\n```js\na\n```\n```js\nb\n```\n", {{.title = "R", .url = "https://r.example"}});
  EXPECT_TRUE(lesson.resolves(" code : 2 "));
  EXPECT_TRUE(lesson.resolves("code:+2"));
  for (const auto* bad : {"code:0", "code:3", "Code:1", "code 1", "code:x"}) {
    EXPECT_FALSE(lesson.resolves(bad)) << bad;
  }
  EXPECT_EQ(lesson.resource_url("resource:1"), "https://r.example");
  EXPECT_EQ(test::lesson().section_index("## core MECHANICS"), 1);
  EXPECT_TRUE(test::lesson().has_words("a HIT, is served"));
  EXPECT_FALSE(test::lesson().has_words("a hit served"));
  EXPECT_FALSE(test::lesson().has_words("..."));
}

TEST(LessonSource, SharesFollowTheReadingMinutes) {
  const auto lesson = parsed("## A\n*~2 min · a*\n## B\n*~4 min · b*\n## C\nc\n");
  EXPECT_THAT(lesson.shares(std::nullopt),
              ElementsAre(DoubleEq(2.0 / 7), DoubleEq(4.0 / 7), DoubleEq(1.0 / 7)));
  EXPECT_THAT(lesson.shares(0), ElementsAre(DoubleEq(0.5), DoubleEq(0.4), DoubleEq(0.1)));
  EXPECT_THAT(lesson.shares(1),
              ElementsAre(DoubleEq(2.0 / 7), DoubleEq(4.0 / 7), DoubleEq(1.0 / 7)));
}

TEST(LessonSource, OpensOnTheLessonsOwnQuestion) {
  EXPECT_EQ(json::write(test::lesson().opening()),
            R"({"text":"Why does a cache make a slow service feel fast?","kind":"question",)"
            R"("section":"Why this matters"})");
  const auto later = parsed("## Intro\n**Caches matter.**\nThey are fast. Do they lie?\n");
  EXPECT_EQ(later.opening().text, "Do they lie?");
  const auto framed = parsed("## Intro\n**Caches matter.**\nThey are fast.\n");
  EXPECT_EQ(framed.opening().kind, OpeningKind::FramingLine);
  EXPECT_EQ(parsed("no sections").opening().kind, OpeningKind::Title);
}

TEST(CheckText, GuardsOnlyWhatTheLessonDoesNotSay) {
  classroom::StoredQuestion question{
      .prompt = "Three words only",
      .choices = {"cache trades freshness for speed", "five words never said here"}};
  const auto check = CheckText::from_questions({question}, test::lesson_markdown);
  ASSERT_EQ(check.lists.size(), 1);
  EXPECT_TRUE(check.quoted_in("We know five words never said here, see."));
  EXPECT_TRUE(test::check_text().quoted_in("when the cache holds a fresh copy"));
  EXPECT_FALSE(test::check_text().quoted_in("the cache holds a fresh"));
}

TEST(Text, PlainFoldAndSentences) {
  EXPECT_EQ(plain("  **Bold** and `code`  "), "Bold and code");
  EXPECT_EQ(plain("*italic*"), "italic");
  EXPECT_EQ(fold("## Core **Mechanics**"), "core mechanics");
  EXPECT_THAT(sentences("One. Two? 3.14 stays. Last"),
              ElementsAre("One.", "Two?", "3.14 stays.", "Last"));
}

}  // namespace
}  // namespace reva::video::lesson
