/*
 * Checks the life of a class in the custom_courses table: creating it from a brief, saving its
 * draft and brief, listing, deleting, and confirming the read-through. The calls return a view
 * that combines the stored row with values worked out from it, such as issues and blockers.
 * Several tests change a column directly with SQL, to reach states and times that the store's own
 * functions would not give on demand.
 */
#include "custom/store.hpp"

#include <gtest/gtest.h>

#include "catalog/catalog.hpp"
#include "support/database.hpp"
#include "support/own_class.hpp"

namespace reva::domain::custom {
namespace {

using test::rust_brief;

struct Store : test::WithDatabase {
  std::string updated_at(std::string_view id) {
    return db.one<std::string>("SELECT updated_at FROM custom_courses WHERE id = ?1", id);
  }
};

TEST_F(Store, CreatesAClassWithABlankDraft) {
  auto brief = rust_brief();
  brief.title = "  Rust  ";
  const auto view = create(db, brief, "tutor");
  EXPECT_EQ(view.id, "custom-rust");
  EXPECT_EQ(view.version, 0);
  EXPECT_EQ(view.status, "draft");
  EXPECT_EQ(view.origin, "tutor");
  // The brief is kept as typed, spaces included, while the id, label and title are made from the
  // trimmed text.
  EXPECT_EQ(view.brief, brief);
  EXPECT_FALSE(view.published_at || view.bank || view.working || view.working_at);
  EXPECT_TRUE(view.review.empty() && view.sources.empty());
  EXPECT_FALSE(view.checks.reviewed || view.checks.fetched);
  EXPECT_EQ(view.created_at, view.updated_at);
  EXPECT_TRUE(view.created_at.ends_with("+00:00")) << view.created_at;

  const auto& draft = view.draft;
  EXPECT_EQ(draft.label, "Rust");
  EXPECT_EQ(draft.title, "Rust");
  EXPECT_EQ(draft.short_code, "R");
  EXPECT_EQ(draft.outcome, brief.outcome);
  EXPECT_EQ(draft.source_hosts, brief.trusted_hosts);
  EXPECT_EQ(draft.entry_points, default_stages());
  ASSERT_EQ(draft.topics.size(), 1u);
  EXPECT_EQ(draft.topics[0].slug, "first-topic");
  EXPECT_TRUE(draft.topics[0].curriculum.core);
  // A blank draft is allowed to be incomplete: creation succeeds and the issues list what is still
  // to be filled in.
  EXPECT_FALSE(view.issues.empty());
}

TEST_F(Store, RefusesABriefItCannotStartFrom) {
  auto brief = rust_brief();
  // The first case fails on its title alone. The second has a title but an outcome of four words,
  // one fewer than the accepted text further down.
  const std::pair<CourseBrief, std::string> cases[] = {
      {{.title = "  ", .outcome = "one two three four five"}, "give the class a title"},
      {{.title = "Rust", .outcome = "one two three four"},
       "say what you want to be able to do, in a sentence at least"},
  };
  for (const auto& [refused, sentence] : cases) {
    try {
      // "Manual" is not a known origin either, so getting the sentence about the brief shows that
      // the brief is examined before the origin.
      create(db, refused, "Manual");
      ADD_FAILURE() << sentence;
    } catch (const Refusal& refusal) {
      EXPECT_EQ(refusal.what(), sentence);
    }
  }
  // The five words are separated by tabs, line breaks and double spaces and still count as five,
  // which leaves the origin as the reason to refuse. The inner catch compares the text and throws
  // again, so that the outer macro can see the type.
  EXPECT_THROW(
      {
        try {
          create(db, {.title = "Rust", .outcome = "one\ttwo  three\n four five"}, "Manual");
        } catch (const Refusal& refusal) {
          EXPECT_STREQ(refusal.what(), "unknown origin");
          throw;
        }
      },
      Refusal);
  EXPECT_EQ(test::count(db, "custom_courses"), 0);
}

TEST_F(Store, NumbersIdsThatAreTaken) {
  EXPECT_EQ(create(db, rust_brief(), "manual").id, "custom-rust");
  EXPECT_EQ(create(db, rust_brief(), "manual").id, "custom-rust-2");
  EXPECT_EQ(create(db, rust_brief(), "manual").id, "custom-rust-3");
  // Nothing in this title can be used in an id, so the word "class" stands in for it.
  EXPECT_EQ(new_course_id(db, "?!"), "custom-class");

  // An id in the catalog is taken even though the table has no row for it.
  catalog::register_custom({.id = "custom-go", .label = "Go"}, Json::array());
  EXPECT_EQ(new_course_id(db, "Go"), "custom-go-2");
  // The catalog does not belong to this test's database. Left registered, the id would push a
  // later class named Go to custom-go-2, and the listing test relies on custom-go.
  catalog::unregister_custom("custom-go");
  // The lowest free number is given out, so a deleted class's id can return while custom-rust-3
  // still exists.
  delete_draft(db, "custom-rust-2");
  EXPECT_EQ(new_course_id(db, "Rust"), "custom-rust-2");
}

TEST_F(Store, SavesTheDraftNormalisedUnderItsOwnId) {
  const auto id = create(db, rust_brief(), "manual").id;
  auto draft = test::valid_draft("custom-other");
  draft.label = "  Rust  ";
  const auto view = save_draft(db, id, draft);
  EXPECT_EQ(view.draft.id, id);
  EXPECT_EQ(view.draft.label, "Rust");
  EXPECT_TRUE(view.issues.empty());
  EXPECT_EQ(list(db).at(0).topics, 6u);

  auto brief = rust_brief();
  // save_brief accepts the blank title that create refuses.
  brief.title = "";
  EXPECT_EQ(save_brief(db, id, brief).brief.title, "");
}

TEST_F(Store, ListsNewestFirstAndFailsWholeOnADamagedDraft) {
  create(db, rust_brief(), "manual");
  create(db, {.title = "Go", .outcome = "write small network services in Go"}, "import");
  // Go was created last, so a newer time on Rust separates ordering by change from ordering by
  // creation.
  db.run("UPDATE custom_courses SET updated_at = '2030-01-01T00:00:00+00:00' WHERE id = ?1",
         "custom-rust");
  const auto lines = list(db);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].id, "custom-rust");
  EXPECT_EQ(lines[1].label, "Go");
  EXPECT_EQ(lines[1].origin, "import");

  // One unreadable draft makes the whole listing throw; the row is not left out silently.
  db.run("UPDATE custom_courses SET draft_json = '{' WHERE id = 'custom-go'");
  EXPECT_THROW(list(db), db::DbError);
}

TEST_F(Store, DeletesOnlyDrafts) {
  const auto id = create(db, rust_brief(), "manual").id;
  db.run("UPDATE custom_courses SET status = 'published' WHERE id = ?1", id);
  EXPECT_THROW(delete_draft(db, id), Refusal);
  db.run("UPDATE custom_courses SET status = 'draft' WHERE id = ?1", id);
  delete_draft(db, id);
  try {
    // The row is gone by now, so this refusal is about a missing class and not about its status.
    delete_draft(db, id);
    ADD_FAILURE();
  } catch (const Refusal& refusal) {
    EXPECT_STREQ(refusal.what(),
                 "This class is no longer on this desk. Open Classes to see what is.");
  }
}

TEST_F(Store, AReadMarkHoldsForOneVersionAndLeavesTheTimeAlone) {
  const auto id = create(db, rust_brief(), "manual").id;
  db.run("UPDATE custom_courses SET updated_at = 'then' WHERE id = ?1", id);
  auto view = mark_read(db, id, true);
  EXPECT_TRUE(view.checks.read);
  EXPECT_EQ(updated_at(id), "then");

  // The mark belongs to the draft that was read. Saving different content ends it without anyone
  // clearing it.
  view = save_draft(db, id, test::valid_draft());
  EXPECT_FALSE(view.checks.read);
  EXPECT_EQ(view.checks.blockers.back(), "your own read-through of this version is not confirmed");
  view = mark_read(db, id, true);
  EXPECT_TRUE(view.checks.read);
  view = mark_read(db, id, false);
  EXPECT_FALSE(view.checks.read);
  // Withdrawing the mark empties the stored hash and keeps the field.
  EXPECT_EQ(db.one<std::string>("SELECT checks_json FROM custom_courses WHERE id = ?1", id),
            R"({"review_hash":"","read_hash":""})");
}

}  // namespace
}  // namespace reva::domain::custom
