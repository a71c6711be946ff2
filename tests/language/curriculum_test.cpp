/*
 * Checks the language curriculum and the program rows made at start-up. Validation is tested by
 * damaging a copy of the German curriculum in one place at a time and comparing the whole refusal,
 * so a changed message or an earlier rule that catches the damage first shows up as a failure.
 */
#include <functional>

#include "domain/languages/program.hpp"
#include "language/programs.hpp"

namespace reva::language {
namespace {

using test::error_of;

TEST(Curriculum, IdsAreExact) {
  EXPECT_EQ(error_of([] { curriculum("German"); }), "unsupported language: German");
  EXPECT_EQ(curriculum("italian").native_label, "Italiano");
}

TEST(Curriculum, ValidationNamesTheBrokenRule) {
  const auto& slug = german("A1").units[0].slug;
  using Damage = std::function<void(Curriculum&, UnitSpec & first_unit)>;
  // Each case pairs one damage with its exact refusal. Some sit just past a limit: a fifth level
  // where four are required, or a `correct_index` of 4 where the last valid one is 3. The
  // duplicate slug is put in the last level's tenth unit, which shows that slugs must be unique
  // across levels, not just within one.
  const std::vector<std::pair<Damage, std::string>> cases{
      {[](auto& all, auto&) { all.language = "italian"; },
       "curriculum language does not match its file"},
      {[](auto& all, auto&) { all.levels.emplace_back(); }, "german must have 4 levels"},
      {[](auto& all, auto&) { all.official_sources[1].url = "HTTPS://example.org"; },
       "german has a non-HTTPS official source"},
      {[](auto& all, auto&) { all.levels[3].level = "A1"; }, "curriculum is missing B2"},
      {[](auto& all, auto&) { all.levels[1].sessions_per_unit = 0; },
       "german A2 needs 10 units and a non-zero session count"},
      {[](auto& all, auto& unit) { all.levels[3].units[9].slug = unit.slug; },
       "duplicate language unit slug " + slug},
      {[](auto&, auto& unit) { unit.dialogue.pop_back(); },
       slug + " does not meet the content contract"},
      {[](auto&, auto& unit) { unit.checks[4].strand = "Listening"; },
       slug + " contains an unknown skill strand"},
      {[](auto&, auto& unit) { unit.checks[2].correct_index = 4; },
       slug + " contains an invalid knowledge check"},
      {[](auto&, auto& unit) { unit.foundations[2].practice = "Say each of them aloud."; },
       slug + " contains an incomplete first-principles foundation"},
      {[](auto&, auto& unit) { unit.breakage = twelve_words; },
       slug + " must state one analogy and where it breaks"},
      {[](auto&, auto& unit) { unit.foundations.clear(); },
       "german A1 must begin with alphabet and sound-spelling foundations"},
      {[](auto& all, auto&) { all.levels[0].units[1].foundations.resize(1); },
       "german A1 unit two must teach counting and number construction"},
  };
  for (const auto& [damage, refusal] : cases) {
    // A fresh copy for each case, so that no damage carries over to the next.
    auto document = curriculum("german");
    // A case that adds to `levels` may move the units in memory, so it must not use its `unit`
    // argument afterwards.
    damage(document, document.levels[0].units[0]);
    EXPECT_EQ(error_of([&] { validate_curriculum("german", document); }), refusal);
  }
}

TEST_F(Programs, StartUpAddsWhatIsMissingAndKeepsTheRest) {
  db.run("UPDATE language_programs SET current_level = 'B1' WHERE language = 'german'");
  db.run("DELETE FROM language_programs WHERE language = 'italian'");
  // The missing Italian row is created with this date and the default levels, while the German row
  // keeps both its changed level and its earlier start date.
  initialize(db, "2026-04-01");
  // Comparing the rows as JSON covers all their written fields at once.
  EXPECT_EQ(json::write(program_row(db, "italian")),
            json::write(ProgramRow{"italian", false, "A1", "A1", "A2", "2026-04-01", 210, 30}));
  EXPECT_EQ(program_row(db, "german").current_level, "B1");
  EXPECT_EQ(program_row(db, "german").start_date, first_day);
}

}  // namespace
}  // namespace reva::language
