/*
 * Checks the form an own id may take, then that a restore, whether given raw text or an archive
 * already read, refuses a class id this desk would not make and names its row.
 */
#include "portability/own_ids.hpp"

#include <gmock/gmock.h>

#include "custom/store.hpp"
#include "portability/profile.hpp"
#include "support/database.hpp"
#include "support/own_class.hpp"
#include "support/sandbox.hpp"
#include "support/timetable.hpp"

namespace reva::domain::portability {
namespace {

TEST(OwnIds, OnlyIdsThatCanNameAFolderAreTheDesks) {
  for (const auto* own : {"custom-rust", "class-0a9f", "study-1", "system-design", "de"}) {
    EXPECT_TRUE(is_own_id(own)) << own;
  }
  for (const auto* foreign : {"", "..", "-x", "a/b", "../../tmp/x", "Rust", "a b", "a\nb"}) {
    EXPECT_FALSE(is_own_id(foreign)) << foreign;
  }
  // The length limit is inclusive: 80 letters pass and 81 fail, though each letter is allowed.
  EXPECT_TRUE(is_own_id(std::string(80, 'a')));
  EXPECT_FALSE(is_own_id(std::string(81, 'a')));
}

// An own class's id names its class file, and a session's names the folders of its audio and video.
TEST(OwnIds, ARestoreRefusesAnArchiveWithAnIdThisDeskNeverMakesAndNamesTheRow) {
  const auto now = test::utc("2026-03-02T09:00");
  auto other = test::seeded_database(test::sandbox() / "other.db");
  custom::create(other, test::rust_brief(), "manual");
  auto second = test::rust_brief();
  second.title = "Go";
  custom::create(other, second, "manual");
  // Rust was created first, so this class is row 2: rows count from one in creation order, not by
  // id, where "../" would sort ahead of "custom-rust".
  other.run("UPDATE custom_courses SET id = '../../../../tmp/x' WHERE id = 'custom-go'");
  const auto text = export_text(other, "0.3.0", now).text;

  auto fresh = test::seeded_database(test::sandbox() / "fresh.db");
  const auto refusal =
      "this archive holds an id this desk never makes, in row 2 of custom_courses; nothing was "
      "changed";
  EXPECT_EQ(test::error_of([&] { restore(fresh, text, now, [] {}); }), refusal);
  EXPECT_EQ(test::error_of([&] { restore(fresh, read(text), now); }), refusal);
  // Row 1 was sound, so a count of zero shows it was not kept either.
  EXPECT_EQ(test::count(fresh, "custom_courses"), 0);

  other.run("UPDATE custom_courses SET id = 'custom-go' WHERE id = '../../../../tmp/x'");
  // "rust" is as plain a word as "de", accepted above, yet custom_courses still refuses it.
  other.run("UPDATE custom_courses SET id = 'rust' WHERE id = 'custom-rust'");
  EXPECT_THAT(
      test::error_of([&] { restore(fresh, read(export_text(other, "0.3.0", now).text), now); }),
      testing::HasSubstr("row 1 of custom_courses"));
}

}  // namespace
}  // namespace reva::domain::portability
