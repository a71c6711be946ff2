#include "portability/names.hpp"

#include <gmock/gmock.h>

namespace reva::lesson_export {
namespace {

std::string times(std::string_view text, int count) {
  std::string made;
  for (int at = 0; at < count; ++at) made += text;
  return made;
}

TEST(LessonNames, ASlugIsShortLowerCaseWordsOfAnyScript) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"¿¡ — !?", ""},
      {"Consistent Hashing: Why & How", "consistent-hashing-why-how"},
      {"Grüße: Straße, Ölfeld", "grüße-straße-ölfeld"},
      {"Ελληνικά и Кириллица 中文", "ελληνικά-и-кириллица-中文"},
      // A combining accent stays with its letter; a vowel sign with its consonant.
      {"Cafe\u0301 नमस्ते", "cafe\u0301-नमस्ते"},
      {"🚀 Launch", "launch"},
      {"  --Leading and trailing--  ", "leading-and-trailing"},
      {std::string(70, 'a'), std::string(60, 'a')},
      {std::string(59, 'a') + " b", std::string(59, 'a')},
      {"ÀB", "àb"},
      // Capped in bytes as well: each of these letters takes three.
      {std::string(30, 'a') + " " + times("中", 20), std::string(30, 'a') + "-" + times("中", 16)},
  };
  for (const auto& [text, slugged] : cases) EXPECT_EQ(slug(text), slugged) << text;
}

TEST(LessonNames, AFileStemNamesClassDateAndTitleAndStaysInItsFolder) {
  EXPECT_EQ(file_stem("SD", "2026-01-05", "Consistent Hashing: Why & How"),
            "sd-2026-01-05-consistent-hashing-why-how");
  EXPECT_EQ(file_stem("", "2026-01-05", "Saved study session"), "2026-01-05-saved-study-session");
  EXPECT_EQ(file_stem("!", "-rf --help", "-"), "rf---help");
  EXPECT_EQ(file_stem("", "--/..", ""), "undated");
  EXPECT_EQ(file_stem("de", "", "Im Café"), "de-undated-im-café");
  EXPECT_EQ(file_stem("de", "2026-01-05", "¿?"), "de-2026-01-05");
  // An imported profile can put anything in a date.
  EXPECT_EQ(file_stem("sd", "../../../etc/passwd", ""), "sd-etc-passwd");
  EXPECT_EQ(file_stem("sd",
                      "2026\x01"
                      "01/é",
                      "x"),
            "sd-2026-01---x");
}

TEST(LessonNames, AFileNameReadsAsItIsOnEveryFileSystem) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"JavaScript & Browser", "JavaScript & Browser"},
      {"a/b:c?", "a-b-c-"},
      {"  ..hidden. ", "hidden"},
      // One that begins with "-" would read as options to a command it is handed to.
      {"-rf --help", "rf --help"},
      {" - .-. x", "x"},
      {"--", ""},
      // What steers the direction of text or joins it draws nothing, so it is left out.
      {"\u202Eexe.txt", "exe.txt"},
      {"evil\u2066\u2069\u200F.exe\u202C", "evil.exe"},
      {"\uFEFFso\u00ADft\u2060", "soft"},
      {"Caf\u00E9 \u4E2D\u6587", "Caf\u00E9 \u4E2D\u6587"},
      // Windows keeps these names for its devices, whatever their case and whatever follows.
      {"CON", "CON_"},
      {"con", "con_"},
      {"Nul.backup", "Nul_.backup"},
      {"LPT9", "LPT9_"},
      {"COM\u00B9", "COM\u00B9_"},
      {"CONSOLE", "CONSOLE"},
      {"COM10", "COM10"},
      {"A CON", "A CON"},
  };
  for (const auto& [name, made] : cases) EXPECT_EQ(file_name(name), made) << name;
}

}  // namespace
}  // namespace reva::lesson_export
