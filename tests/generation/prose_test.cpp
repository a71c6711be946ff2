/*
 * Tests the two filters that keep machine habits out of prose: one rewrites dashes, the other
 * reports telltale phrases. Both must leave code alone, so many cases place the same text inside
 * and outside backticks. Each table pairs a text with its expected result, where an empty result
 * means that nothing was reported.
 */
#include <gmock/gmock.h>

#include "generation/prose/scrub.hpp"
#include "generation/prose/tells.hpp"

namespace reva::prose {
namespace {

using Cases = std::initializer_list<std::pair<std::string_view, std::string_view>>;

TEST(Scrub, ReplacesADashAsItsNeighboursAsk) {
  // A dash between words becomes a comma, one after a full stop a space, and one before closing
  // punctuation or at the edge of a line vanishes without joining the lines. Between digits it
  // marks a range and stays.
  for (const auto& [given, wanted] : Cases{{"a — b", "a, b"},
                                           {"a—b", "a, b"},
                                           {"a – b", "a, b"},
                                           {R"(a\u2014b)", "a, b"},
                                           {"a  —  b", "a, b"},
                                           {"3–5 steps", "3–5 steps"},
                                           {"Done.—Next", "Done. Next"},
                                           {"word—.", "word."},
                                           {"x —)", "x)"},
                                           {"— leading", "leading"},
                                           {"trailing —", "trailing"},
                                           {"one —\n— two", "one\ntwo"}}) {
    EXPECT_EQ(scrub(given), wanted) << given;
  }
}

TEST(Scrub, LeavesCodeAloneAndCountsAnInlineSpanAsAWord) {
  for (const auto& [given, wanted] : Cases{{"`set -e` — exits", "`set -e`, exits"},
                                           {"use — `x`", "use, `x`"},
                                           {"`a` — `b`", "`a`, `b`"},
                                           {"`a`\n— `b` —\n`c`", "`a`\n`b`\n`c`"},
                                           {"`a — b` and—c", "`a — b` and, c"},
                                           {"```\na — b\n```\nc — d", "```\na — b\n```\nc, d"},
                                           {"```\nnever — closed", "```\nnever, closed"}}) {
    EXPECT_EQ(scrub(given), wanted) << given;
  }
}

TEST(Tells, AreWholeWordsOfProse) {
  // Quoted words and parts of longer words do not count, and ä is a letter like any other. A code
  // span ends with its line. "In summary" counts only where a sentence starts, even behind a quote
  // mark.
  for (const auto& [given, wanted] : Cases{{"Let me know if this helps.", R"("let me know if")"},
                                           {"DELVES deeper", R"("delves")"},
                                           {"delve delve", R"("delve" (2x))"},
                                           {"'delve' and ädelve", ""},
                                           {"`delve`\n```\ndelve\n```", ""},
                                           {"`a\ndelve`", R"("delve")"},
                                           {"Why? (In Conclusion, no.)", R"("in conclusion")"},
                                           {"Done.\n> In summary", R"("in summary")"},
                                           {"and in summary", ""},
                                           {"## Heading\nIn summary", ""},
                                           {"Ship it 🚀✅", R"("emoji")"}}) {
    EXPECT_EQ(report(given).value_or(""), wanted) << given;
  }
}

TEST(Tells, StockWordsCountOnlyBeyondTheLimit) {
  // Three stock words in all, repeats included, are still allowed. The second text has four, and
  // its "as an ai" is reported whatever that count is.
  EXPECT_EQ(objection("robust, vital, robust"), std::nullopt);
  EXPECT_EQ(objection("As an AI: vital, robust, robust, robust"),
            R"(reads like a machine wrote it: "as an ai"; and 4 stock words where at most 3 pass: )"
            R"("robust" (3x), "vital". Replace each with plain words; do not add anything else.)");
}

}  // namespace
}  // namespace reva::prose
