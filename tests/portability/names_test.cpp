#include "portability/names.hpp"

#include <gmock/gmock.h>

namespace reva::lesson_export {
namespace {

TEST(LessonNames, ASlugIsShortLowerCaseAsciiWords) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"¿¡ — !?", ""},
      {"Consistent Hashing: Why & How", "consistent-hashing-why-how"},
      {"Straße", "stra-e"},
      {"  --Leading and trailing--  ", "leading-and-trailing"},
      {std::string(70, 'a'), std::string(60, 'a')},
      {std::string(59, 'a') + " b", std::string(59, 'a')},
      {"ÀB", "b"},
  };
  for (const auto& [text, slugged] : cases) EXPECT_EQ(slug(text), slugged) << text;
}

TEST(LessonNames, AFileStemNamesClassDateAndTitleAndStaysInItsFolder) {
  EXPECT_EQ(file_stem("SD", "2026-01-05", "Consistent Hashing: Why & How"),
            "sd-2026-01-05-consistent-hashing-why-how");
  EXPECT_EQ(file_stem("", "2026-01-05", "Saved study session"), "-2026-01-05-saved-study-session");
  EXPECT_EQ(file_stem("de", "", "Im Café"), "de-undated-im-caf");
  EXPECT_EQ(file_stem("de", "2026-01-05", "¿?"), "de-2026-01-05");
  // An imported profile can put anything in a date.
  EXPECT_EQ(file_stem("sd", "../../../etc/passwd", ""), "sd----------etc-passwd");
  EXPECT_EQ(file_stem("sd",
                      "2026\x01"
                      "01/é",
                      "x"),
            "sd-2026-01---x");
}

}  // namespace
}  // namespace reva::lesson_export
