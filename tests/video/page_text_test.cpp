/*
 * Tests the functions that turn text and numbers into pieces of a page: filling template slots,
 * writing seconds, clipping text, reading hosts and part references, swapping characters the fonts
 * lack, and styling a drawn SVG. A small helper turns a thrown Refusal into its message, so a test
 * can compare the whole sentence. The tests share no state and may run in any order.
 */
#include "video/frames/page_text.hpp"

#include <cmath>

#include <gmock/gmock.h>

#include "base/error.hpp"

namespace reva::video::frames {
namespace {

using testing::HasSubstr;

std::string refusal(std::string_view page, const Slots& slots) {
  try {
    fill(page, slots);
  } catch (const Refusal& refused) {
    return refused.what();
  }
  return "filled";
}

TEST(Filling, FillsEverySlotOnceNamedAndRefusesWhatDoesNotFit) {
  EXPECT_EQ(fill("a{{x}}b{{ x }}", {{"x", "1"}}), "a1b1");
  // A value put into a slot isn't scanned again, so {{y}} stays as text, and a closing mark with
  // no opening one is plain text too.
  EXPECT_EQ(fill("{{x}} }}", {{"x", "{{y}}"}}), "{{y}} }}");
  EXPECT_EQ(refusal("{{}}", {}), "A video template has a slot, , that nothing fills.");
  // A name given twice is refused through its second entry, which finds no slot left to fill.
  EXPECT_EQ(refusal("{{x}}", {{"x", "1"}, {"x", "2"}}), "A video template has no slot x.");
  EXPECT_EQ(refusal("a {{x", {{"y", "1"}}), "A video template has a slot that never closes.");
  EXPECT_EQ(refusal("{{x}}", {{"x", "1"}, {"y", "2"}}), "A video template has no slot y.");
}

TEST(Seconds, AreWrittenToTheMillisecondWithoutTrailingZeros) {
  // Rounding comes before the zeros are dropped: 59.9996 becomes 60.000 and then 60. Negative
  // values and NaN are written as 0.
  const std::vector<std::pair<double, std::string>> cases{{2, "2"},
                                                          {2.25, "2.25"},
                                                          {0.30000000000000004, "0.3"},
                                                          {12.3456, "12.346"},
                                                          {59.9996, "60"},
                                                          {0.0004, "0"},
                                                          {1e-12, "0"},
                                                          {-1, "0"},
                                                          {std::nan(""), "0"}};
  for (const auto& [value, written] : cases) EXPECT_EQ(secs(value), written) << value;
  EXPECT_EQ(secs(std::vector<double>{1, 1.9}), "1,1.9");
}

TEST(PageText, ClipsHostsAndParts) {
  // The ellipsis counts towards the limit, so 5 leaves four letters. Outer spaces go before
  // counting, so 11 fits the whole text.
  EXPECT_EQ(clipped("  Hello world  ", 5), "Hell\u2026");
  EXPECT_EQ(clipped("  Hello world  ", 11), "Hello world");
  EXPECT_EQ(clipped("Hello", 0), "\u2026");
  EXPECT_EQ(host("https://www.www.example.com:8080/a?b"), "example.com:8080");
  EXPECT_EQ(host("example.com/a"), "");
  EXPECT_EQ(host("https://example.com#top"), "example.com");
  // Parts count from 1 in the text and from 0 in the result.
  EXPECT_EQ(part("diagram:1", "diagram"), 0u);
  EXPECT_EQ(part("diagram : 3", "diagram"), 2u);
  EXPECT_EQ(part("diagram:+2", "diagram"), 1u);
  for (const auto* none : {"diagram:0", "diagram:-1", "code:1", "diagram"}) {
    EXPECT_EQ(part(std::string(none), "diagram"), std::nullopt) << none;
  }
  EXPECT_EQ(part(std::nullopt, "diagram"), std::nullopt);
}

TEST(PageText, KeepsAPageWithinTheShippedFonts) {
  EXPECT_EQ(shippable("a \u2192 b"), "a -&gt; b");
  EXPECT_EQ(shippable("caf\u00e9 \u20ac"), "caf\u00e9 \u20ac");
  // The hand and its skin tone are two code points but give one question mark.
  EXPECT_EQ(shippable("\U0001F44B\U0001F3FD"), "?");
  EXPECT_EQ(shippable("\u2764\uFE0E"), "?");
  EXPECT_EQ(shippable("\u03bc\u03c0"), "\u00b5pi");
  EXPECT_FALSE(shipped(0x2CD));
  EXPECT_FALSE(shipped(0x2DB));
  EXPECT_EQ(esc("<a href=\"x\">'&'</a>"), "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
}

TEST(PageText, StylesADrawnDiagramOnlyWhenItsIdIsPlain) {
  // The input closes its svg twice; the style must land before the last closing tag.
  const auto styled = plate_svg(R"(<svg id="m-1" x="1"><g style="opacity:0.5"/></svg></svg>)");
  EXPECT_THAT(styled, HasSubstr("opacity:1"));
  EXPECT_THAT(styled, HasSubstr("#m-1 .actor{stroke-width:2px}"));
  EXPECT_EQ(styled.rfind("</style></svg>"), styled.size() - 14);
  EXPECT_LT(styled.find("</svg>"), styled.find("<style>"));
  // A dot would start a class in a CSS selector, so this id gets no style, though its opacity is
  // still raised.
  EXPECT_EQ(plate_svg(R"(<svg id="m.1"><g style="opacity:0.5"/></svg>)"),
            R"(<svg id="m.1"><g style="opacity:1"/></svg>)");
  EXPECT_EQ(plate_svg("<svg><g/></svg>"), "<svg><g/></svg>");
}

}  // namespace
}  // namespace reva::video::frames
