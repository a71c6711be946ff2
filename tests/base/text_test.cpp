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

// A title as typed, quoted in a refusal: cut, on one line, and shown in the order it was written.
TEST(Text, AQuotedValueIsCutAndStartsNoLineNorTurnsTheWordsAfterIt) {
  EXPECT_EQ(text::quoted("Rust\n\x1b[2J\u202Etxt.exe\u2066x\u2069"),
            "Rust\\u000a\\u001b[2J\\u202etxt.exe\\u2066x\\u2069");
  const std::string long_title(5000, 'a');
  EXPECT_EQ(text::quoted(long_title), std::string(text::quoted_chars, 'a') + "…");
  // What only joins or shapes letters is the learner's as written.
  for (const std::string_view kept : {"👩‍💻 Rust", "نحو العربية", "Straße — zwei"}) {
    EXPECT_EQ(text::quoted(kept), kept);
  }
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
