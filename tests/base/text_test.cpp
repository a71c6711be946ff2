#include "base/text.hpp"

#include <gmock/gmock.h>

namespace reva {
namespace {

using testing::ElementsAre;

TEST(Text, WhiteSpaceAndCaseAreUnicode) {
  EXPECT_EQ(text::trim("\u00A0\u2003 grüße \n\u3000"), "grüße");
  EXPECT_THAT(text::words(" ein\u00A0zwei\tdrei"), ElementsAre("ein", "zwei", "drei"));
  EXPECT_EQ(text::upper("grüße"), "GRÜSSE");
  EXPECT_EQ(text::lower("PERCHÉ"), "perché");
  EXPECT_EQ(text::ascii_lower("PERCHÉ"), "perchÉ");
}

TEST(Text, CutsNeverSplitACharacter) {
  EXPECT_EQ(text::char_count("añ😀"), 3);
  EXPECT_EQ(text::first_chars("añ😀b", 3), "añ😀");
  EXPECT_EQ(text::last_chars("añ😀b", 2), "😀b");
  EXPECT_EQ(text::first_bytes("añ😀", 6), "añ");
}

// What reorders the words after it is written out as a line break is; what only joins or
// hyphenates the learner's own words stays as typed.
TEST(Text, AQuotedValueTurnsNoWordsAroundAndKeepsWhatOnlyJoins) {
  EXPECT_EQ(text::quoted("Rust\u202E tsuR\u2066x\u2069\u200F"),
            "Rust\\u202e tsuR\\u2066x\\u2069\\u200f");
  EXPECT_EQ(text::quoted("Go\n\x1b[31m"), "Go\\u000a\\u001b[31m");
  EXPECT_EQ(text::quoted("👩\u200D💻 Kochen\u00ADbuch"), "👩\u200D💻 Kochen\u00ADbuch");
  for (const std::string_view kept : {"نحو العربية", "Straße — zwei"}) {
    EXPECT_EQ(text::quoted(kept), kept);
  }
  EXPECT_EQ(text::quoted(std::string(5000, 'a')), std::string(text::quoted_chars, 'a') + "…");
}

TEST(Text, InvalidBytesBecomeOneReplacementPerSequence) {
  EXPECT_EQ(unicode::lossy("a\xF0\x9F\x98z\xFF\xFF"), "a\uFFFDz\uFFFD\uFFFD");
  EXPECT_EQ(unicode::first_invalid_byte("ok\xED\xA0\x80"), 2);
  EXPECT_TRUE(unicode::is_valid("\uFFFD"));
}

TEST(Text, LinesDropTheirEndings) {
  EXPECT_THAT(text::lines("a\r\n\nb\n"), ElementsAre("a", "", "b"));
  EXPECT_THAT(text::split("a,,", ","), ElementsAre("a", "", ""));
}

TEST(Text, FillNeverReadsAValueAsAForm) {
  EXPECT_EQ(text::fill("{{a}} {{b}} {{other}}", {{"a", "{{b}}"}, {"b", "2"}}), "{{b}} 2 {{other}}");
  EXPECT_THROW(text::fill("{{a}}", {{"misspelt", ""}}), std::logic_error);
}

TEST(Text, NumbersAreReadWhole) {
  EXPECT_EQ(text::parse<int>("+12"), 12);
  for (const auto* bad : {"", "12 ", "1.5", "+-1", "-1", "256"}) {
    EXPECT_EQ(text::parse<std::uint8_t>(bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace reva
