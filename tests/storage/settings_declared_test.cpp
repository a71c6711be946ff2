// Every setting the desk writes is declared in the file that writes it, with what an archive does
// with it; the sources are read to find each writer, so that one added later is found too.

#include <regex>

#include <gmock/gmock.h>

#include "base/files.hpp"
#include "base/text.hpp"
#include "storage/config.hpp"
#include "support/sandbox.hpp"
#include "support/timetable.hpp"

namespace reva::test {
namespace {

struct Source {
  std::string path;
  std::string text;
};

std::vector<Source> sources() {
  std::vector<Source> found;
  const auto root = source_folder();
  for (const auto& entry : fs::recursive_directory_iterator(root / "src")) {
    const auto extension = entry.path().extension();
    if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".hpp")) continue;
    found.push_back({fs::relative(entry.path(), root).string(), files::read(entry.path())});
  }
  return found;
}

std::vector<std::smatch> matches(const std::string& text, const std::regex& pattern) {
  return {std::sregex_iterator{text.begin(), text.end(), pattern}, std::sregex_iterator{}};
}

// Everything else goes through `set_config`, which refuses a key that no declaration covers.
TEST(DeclaredSettings, NoCodeButTheSettingsOwnWriterWritesTheirTable) {
  const std::regex writes{
      R"(\b(INSERT|REPLACE)(\s+OR\s+\w+)?\s+INTO\s+config\b|\bUPDATE\s+config\b)",
      std::regex::icase};
  std::vector<std::string> writers;
  for (const auto& source : sources()) {
    if (source.path == "src/storage/config.cpp") continue;
    if (std::regex_search(source.text, writes)) writers.push_back(source.path);
  }
  // The preview reads an archive's settings into a database of their own, never the desk's.
  EXPECT_THAT(writers, testing::ElementsAre("src/portability/preview.cpp"));
}

TEST(DeclaredSettings, EachDeclarationInTheSourcesIsKnownAndEachKeyWrittenByNameIsDeclared) {
  const std::regex declaration{
      R"re(\bSetting(?:::prefix\(|\s+\w+\{)\s*"([^"]+)",\s*(?:db::)?Archived::(\w+))re"};
  const std::regex named_write{R"re(\bset_config\([^,;]+,\s*"([^"]*)")re"};
  std::size_t declared = 0;
  for (const auto& source : sources()) {
    for (const auto& found : matches(source.text, declaration)) {
      SCOPED_TRACE(fmt::format("{}: {}", source.path, found[1].str()));
      const auto all = db::declared_settings();
      const auto setting = std::ranges::find(all, found[1].str(), &db::Setting::name);
      ASSERT_NE(setting, all.end());
      EXPECT_EQ((*setting)->is_prefix(), found[0].str().contains("prefix("));
      EXPECT_EQ((*setting)->archived() == db::Archived::DeskOwn, found[2].str() == "DeskOwn");
      ++declared;
    }
    for (const auto& found : matches(source.text, named_write)) {
      EXPECT_NE(db::declared_setting(found[1].str()), nullptr) << source.path << ": " << found[1];
    }
  }
  EXPECT_EQ(declared, db::declared_settings().size());
}

TEST(DeclaredSettings, AKeyThatNoDeclarationCoversIsNotWritten) {
  Connection db = study_database();
  const std::pair<std::string_view, bool> keys[] = {
      {"onboarded", true},        {"narration_runs:study-1", true},
      {"model_claude-cli", true}, {"zzz_unknown", false},
      {"onboarded ", false},      {"model_someone-else", false},
      {"narration_runs", false}};
  for (const auto& [key, declared] : keys) {
    SCOPED_TRACE(key);
    if (declared) {
      db::set_config(db, key, "1");
    } else {
      EXPECT_THROW(db::set_config(db, key, "1"), std::logic_error);
    }
    EXPECT_EQ(db::get_config(db, key).has_value(), declared);
  }
}

// Each writer's own check, which a restore applies too: a value no writer would store is refused,
// naming the setting, and the value beside it that a writer stores goes in.
TEST(DeclaredSettings, AValueItsDeclarationDoesNotHoldIsNotWritten) {
  Connection db = study_database();
  const std::tuple<std::string_view, std::string, std::string> values[] = {
      {"onboarded", "banana", "1"},
      {"kiosk_level", "none\x1b[2J\u202e", "firm"},
      {"alarm_snooze:occ-1", "2026-03-02T10:00:00Z\x1b\u202e" + std::string(1, '\0'),
       "2026-03-02T10:00:00Z"},
      {"schedule_paused", "yes", "0"},
      {"agent", "claude\n", "claude"},
      {"custom_agent_bin", "tutor\n--yolo", "tutor --plain"},
      {"agent_budget_monthly_usd", "-5", "12.5"},
      {"runner_setup_custom-cli", "{", R"({"runner":"custom-cli"})"}};
  for (const auto& [key, refused, taken] : values) {
    SCOPED_TRACE(key);
    const auto before = db::get_config(db, key);
    const auto refusal = error_of([&] { db::set_config(db, key, refused); });
    EXPECT_THAT(refusal, testing::StartsWith(fmt::format("the setting {} does not take ", key)));
    EXPECT_FALSE(text::has_control(refusal)) << refusal;
    EXPECT_EQ(db::get_config(db, key), before);
    db::set_config(db, key, taken);
    EXPECT_EQ(db::get_config(db, key), taken);
  }
}

}  // namespace
}  // namespace reva::test
