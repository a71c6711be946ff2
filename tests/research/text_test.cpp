/*
 * Feeds small literal inputs to the research helpers and compares whole results: HTML and plain
 * text to prose, a page to an excerpt, web addresses to hosts or substitutes, a search answer to a
 * ranking, and sources to one prompt section. The cases share no state and touch no network, so
 * they can run in any order. Many inputs sit on either side of a limit, so changing a limit means
 * changing the input with it.
 */
#include <gmock/gmock.h>

#include "research/addresses.hpp"
#include "research/excerpt.hpp"
#include "research/material.hpp"
#include "research/mdn.hpp"
#include "research/readable.hpp"

namespace reva::research {
namespace {

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;

std::string repeated(std::string_view piece, int times) {
  std::string whole;
  while (times-- > 0) whole += piece;
  return whole;
}

TEST(Readable, KeepsTheProseAndDropsTheFurniture) {
  // The two-word paragraph goes while the three-word ones stay. Entities are decoded in one pass,
  // so `&amp;lt;` ends as `&lt;` and not as `<`. Hexadecimal and upper-case forms stay as written.
  // 1114111 is the last Unicode code point; the number after it, zero and a surrogate become
  // U+FFFD.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"<NAV>home about contact</nav><p>one <b>two</b> three</p><p>too short</p>", "one two three"},
      {"<navbar>is no nav</navbar><br>kept as well <script>never closed at all",
       "is no nav\nkept as well"},
      {"a<!-- gone -->b c <!-- never closed at all", "a b c"},
      {"1 &lt; 2&nbsp;&amp;lt; &#65;&#x41;&AMP; a < b", "1 < 2 &lt; A&#x41;&AMP; a < b"},
      {"nul &#0; surrogate &#55296; beyond &#1114112; last &#1114111; &#; &#1a;",
       "nul \uFFFD surrogate \uFFFD beyond \uFFFD last \U0010FFFF &#; &#1a;"}};
  for (const auto& [html, prose] : cases) EXPECT_EQ(extract_readable(html).text, prose);

  // A title element wins over a heading and has its line breaks folded into spaces. In plain text
  // the first single-hash line counts, even when indented, and a double hash does not.
  EXPECT_EQ(extract_readable("<title>\nA &amp;\nB</title><h1>C</h1>").title, "A & B");
  EXPECT_EQ(extract_readable("<h1>C</h1>").title, "C");
  EXPECT_EQ(read_plain("## Not this\n # This \n# Nor this").title, "This");
}

TEST(Readable, TheMainElementWinsOnlyAboveTwoHundredWords) {
  const auto page = [](int words) {
    return extract_readable("<p>outside the main</p><main>" + repeated("w ", words) + "</main>");
  };
  EXPECT_TRUE(page(200).text.starts_with("outside"));
  EXPECT_TRUE(page(201).text.starts_with("w w"));
}

TEST(Excerpt, StartsThreeLinesBeforeTheFocusAndKeepsWholeLines) {
  constexpr auto page = "one\ntwo\nthree\nfour\nfive\nRedirections are here\nlast line";
  // The focus matches inside "Redirections" whatever the case or brackets. Three lines back from
  // there is "three". From there to "here" makes six words; "last line" would make eight, over the
  // limit of seven, so the whole line is left out.
  EXPECT_EQ(focused_excerpt(page, "Pipes and (redirection)", 7),
            "three\nfour\nfive\nRedirections are here");
  EXPECT_EQ(focused_excerpt(page, "one two", 2), "one\ntwo");
  EXPECT_EQ(first_words("a  b c d", 3), "a b c");
  EXPECT_EQ(course_topic(" Linux / Bash ", "Pipes: the basics"), "Linux Bash Pipes the basics");
}

TEST(Addresses, OnlyTheRealHostCounts) {
  EXPECT_EQ(host_of("https://me@Docs.Example:8443/a?b"), "docs.example");
  // A host is refused for an upper-case scheme, another scheme, a port with no name, or a
  // backslash, which browsers read as a slash that ends the host before the `@`.
  for (const auto* url : {"HTTPS://gnu.org/", "ftp://gnu.org/", "https://:80/",
                          R"(https://evil.example\@gnu.org/)"}) {
    EXPECT_EQ(host_of(url), std::nullopt) << url;
  }
  EXPECT_TRUE(is_source_for("linux-bash", "https://www.gnu.org/software/"));
  EXPECT_FALSE(is_source_for("linux-bash", "https://notgnu.org/"));
  EXPECT_FALSE(is_source_for("typescript", "https://www.gnu.org/"));
}

TEST(Addresses, AreRewrittenRankedAndSubstituted) {
  EXPECT_EQ(normalize_fetch_url(" https://github.com/o/r/blob/main/a.md "),
            "https://raw.githubusercontent.com/o/r/main/a.md");
  EXPECT_EQ(path_specificity("https://a.example/docs/api/"), 2);

  const auto substitute = [](std::string page) {
    return fallback_source("https://www.gnu.org/software/" + page);
  };
  const std::string manuals = "https://man7.org/linux/man-pages/man1/";
  // Texinfo writes a question mark in a file name as `_003f`; it is dropped and the hyphens become
  // spaces, which gives the words to look for in the manual page.
  EXPECT_EQ(substitute("bash/manual/What-is-a-shell_003f.html"),
            FallbackSource(manuals + "bash.1.html", "What is a shell"));
  EXPECT_EQ(substitute("coreutils/manual/ls-invocation.html"),
            FallbackSource(manuals + "ls.1.html", "ls"));
  EXPECT_EQ(substitute("coreutils/manual/index.html"), std::nullopt);
}

TEST(Mdn, RanksDocumentsThatShareTwoTermsWithTheQuery) {
  const auto answer = json::parse(R"({"documents": [
    {"mdn_url": "/en-US/docs/Glossary/Loop", "title": "Event loop"},
    {"mdn_url": "/en-US/docs/Learn/Loop", "title": "Event loop"},
    {"mdn_url": "/en-US/docs/Web/Event", "title": "Event", "summary": "Event, which is an event"},
    {"mdn_url": "/en-US/docs/Web/Loop", "title": "Events", "summary": "in loops"},
    {"mdn_url": "/en-US/docs/Web/Loop", "title": "Event loop"}, 7]})");
  // "Event, which is an event" repeats one term, and "which" does not count as a second. The bare
  // 7 is skipped instead of failing the call.
  EXPECT_THAT(relevant_mdn_documents(answer, "the event loop which", 5),
              ElementsAre(EndsWith("Web/Loop"), EndsWith("Glossary/Loop")));
}

TEST(Material, NumbersTheSourcesAndAsksForAtMostThreeCitations) {
  const std::vector<ResearchSource> sources(
      5, {"https://a.example", "A", "a.example", "{{citations}}"});
  const auto material = format_source_material(sources);
  // The excerpt holds a placeholder of the template's own style, which must come through unfilled.
  EXPECT_THAT(material, HasSubstr("\n\n---\n\n[S5] A\nURL: https://a.example\nPUBLISHER: "
                                  "a.example\nEXCERPT:\n{{citations}}\n\n"));
  EXPECT_THAT(material, HasSubstr("At least 3 different"));
  EXPECT_EQ(format_source_material({}), "");
}

}  // namespace
}  // namespace reva::research
