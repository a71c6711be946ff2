/*
 * Follows a class from a ready draft to a course that learners can take, across two kinds of
 * state: rows in the database, and the catalogue, which lives in the process. publish has to
 * change both or neither, so the tests look at both after success and after failure. Saving a
 * draft takes away the confirmation that publish asks for, which is why edits go through the
 * fixture's change. The rest covers question banks, which are filtered by the published topics,
 * and the loading of published classes at start-up.
 */
#include "custom/publish.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "catalog/catalog.hpp"
#include "custom/review.hpp"
#include "support/database.hpp"
#include "support/own_class.hpp"

namespace reva::domain::custom {
namespace {

// Takes in any standard exception, database errors included, and returns its text; an empty string
// means that the call went through.
std::string refusal(auto call) {
  try {
    call();
    return {};
  } catch (const std::exception& refused) {
    return refused.what();
  }
}

bool has(const std::vector<std::string>& slugs, std::string_view slug) {
  return std::ranges::find(slugs, slug) != slugs.end();
}

// The competency is the slug of a concept, and it decides whether a question is registered with
// the class.
placement::Question question(std::string id, std::string competency) {
  return {.id = std::move(id), .competency = std::move(competency), .label = "q"};
}

struct Publishing : test::WithDatabase {
  std::string id = test::ready_class(db).id;

  // The catalogue outlives the test's database, so a course left in it would be seen by the next
  // test, which uses the same id.
  ~Publishing() override {
    catalog::unregister_custom(id);
    catalog::unregister_custom("custom-rust-async");
  }

  /// Saves a changed draft and confirms everything again.
  void change(const std::function<void(CourseDraft&)>& edit) {
    auto draft = get(db, id).draft;
    edit(draft);
    save_draft(db, id, draft);
    // The empty list stands for a review without findings. The read-through is marked after the
    // draft is saved, because it holds for one version of the text.
    save_review(db, id, {});
    mark_read(db, id, true);
  }

  std::vector<std::string> concepts() {
    return db.all<std::string>("SELECT slug FROM concepts WHERE focus = ?1 ORDER BY slug", id);
  }
};

TEST_F(Publishing, MakesACourseOfTheCatalogueWithItsTopicsAndProgramme) {
  const auto view = publish(db, id);
  EXPECT_EQ(view.status, "published");
  EXPECT_EQ(view.version, 1);
  ASSERT_TRUE(view.published_at);
  // One moment is used for both fields, so a published class does not look edited since.
  EXPECT_EQ(*view.published_at, view.updated_at);

  const auto* course = catalog::course(id);
  ASSERT_NE(course, nullptr);
  EXPECT_EQ(course->native_label, "your own course");
  EXPECT_EQ(course->version, "v1");
  EXPECT_TRUE(course->prompt.starts_with(
      "CLASSROOM SUBJECT: Rust\nPROMPT PROFILE: custom.custom-rust.v1\n\nThis is a course the "
      "learner made for themselves. Its title is \"Rust from the ground up\".\n"))
      << course->prompt;
  EXPECT_TRUE(course->prompt.contains("cite it: doc.rust-lang.org.\n"));

  // A concept's slug is the id of the class, a hyphen and the slug of the topic. The prerequisites
  // stored below carry the same prefix.
  EXPECT_EQ(concepts(), (std::vector<std::string>{"custom-rust-async-io", "custom-rust-borrowing",
                                                  "custom-rust-lifetimes", "custom-rust-macros",
                                                  "custom-rust-ownership", "custom-rust-traits"}));
  EXPECT_EQ(db.one<std::int64_t>("SELECT tier FROM concepts WHERE slug = 'custom-rust-async-io'"),
            3);
  EXPECT_EQ(db.one<std::string>("SELECT prereqs_json FROM concepts WHERE slug = ?1",
                                "custom-rust-borrowing"),
            R"(["custom-rust-ownership"])");
  // The brief left the tutor to the learner's current choice.
  EXPECT_EQ(db.one<std::string>("SELECT agent FROM classroom_programs WHERE subject_id = ?1", id),
            "claude");
}

TEST_F(Publishing, GivesTheProgrammeTheBriefsOwnTutor) {
  auto brief = get(db, id).brief;
  brief.agent = "codex";
  save_brief(db, id, brief);
  publish(db, id);
  using Tutor = std::pair<std::string, std::string>;
  EXPECT_EQ(db.one<Tutor>("SELECT agent, model FROM classroom_programs WHERE subject_id = ?1", id),
            (Tutor{"codex", "opus"}));
}

TEST_F(Publishing, RefusesADraftWithIssuesOrBlockersAndChangesNothing) {
  // The change confirms everything again, so what stops publication is the issue in the draft
  // itself. The message names the first issue and counts the others.
  change([](CourseDraft& draft) { draft.summary = "too short"; });
  EXPECT_EQ(refusal([&] { publish(db, id); }),
            "the draft is not ready to publish: the summary needs a sentence (summary and 0 more)");
  change([](CourseDraft& draft) { draft.summary = "A course on writing safe systems in Rust."; });
  // With the summary mended the draft has no issues left, and the withdrawn read-through is the
  // one blocker.
  mark_read(db, id, false);
  EXPECT_EQ(refusal([&] { publish(db, id); }),
            "the class is not ready to publish: your own read-through of this version is not "
            "confirmed");
  EXPECT_EQ(catalog::course(id), nullptr);
  EXPECT_EQ(get(db, id).version, 0);
  EXPECT_TRUE(concepts().empty());
}

TEST_F(Publishing, GivesEachPublicationTheNextVersionAndKeepsStudiedTopics) {
  const auto first = publish(db, id);
  // A pick count above zero marks the topic as studied. It is dropped from the draft below, yet
  // its concept and its count must survive; borrowing, dropped alongside it but never picked, is
  // deleted.
  db.run("UPDATE concepts SET times_picked = 2 WHERE slug = 'custom-rust-ownership'");
  change([](CourseDraft& draft) {
    // Ownership and borrowing go, which leaves four topics. The new first one is made a foundation
    // without prerequisites, so that it does not lean on a topic that is gone. Two copies of the
    // last of the four then bring the draft back to six.
    draft.topics.erase(draft.topics.begin(), draft.topics.begin() + 2);
    draft.topics[0].prereqs.clear();
    draft.topics[0].curriculum.phase = "foundations";
    auto extra = draft.topics[3];
    extra.slug = "unsafe";
    extra.title = "Unsafe code";
    draft.topics.push_back(extra);
    auto second = draft.topics[3];
    second.slug = "ffi";
    second.title = "Foreign functions";
    second.curriculum.phase = "mechanisms";
    second.curriculum.core = true;
    second.prereqs.clear();
    draft.topics.push_back(second);
  });
  const auto second = publish(db, id);
  EXPECT_EQ(second.version, 2);
  EXPECT_NE(second.published_at, first.published_at);
  EXPECT_TRUE(catalog::course(id)->prompt.contains("PROMPT PROFILE: custom.custom-rust.v2\n"));
  EXPECT_EQ(catalog::course(id)->version, "v2");
  const auto now = concepts();
  EXPECT_TRUE(has(now, "custom-rust-ownership"));
  EXPECT_FALSE(has(now, "custom-rust-borrowing"));
  EXPECT_TRUE(has(now, "custom-rust-ffi"));
  EXPECT_EQ(db.one<std::int64_t>("SELECT times_picked FROM concepts WHERE slug = ?1",
                                 "custom-rust-ownership"),
            2);
}

TEST_F(Publishing, RefusesATopicWhoseConceptBelongsToAnotherClass) {
  // Two classes can arrive at the same slug: custom-rust with the topic async-io, and
  // custom-rust-async with the topic io. The row of the other class has to win, and its title is
  // checked below to be untouched.
  db.run(R"sql(INSERT INTO concepts (slug, title, category, tier, prereqs_json, focus, brief_json)
               VALUES ('custom-rust-async-io', 'I/O', 'x', 0, '[]', 'custom-rust-async', '{}'))sql");
  EXPECT_EQ(refusal([&] { publish(db, id); }),
            "the class is not ready to publish: topic async-io shares its concept name with a "
            "topic of custom-rust-async; rename it");
  EXPECT_EQ(catalog::course(id), nullptr);
  EXPECT_EQ(db.one<std::string>("SELECT title FROM concepts WHERE slug = 'custom-rust-async-io'"),
            "I/O");
}

TEST_F(Publishing, UndoesTheRegistrationAndEveryWriteWhenALaterStepFails) {
  // The trigger makes the update of the status fail inside publish. ABORT undoes that one
  // statement and leaves the transaction open, so publish has to roll back the rest itself.
  db.run_script(R"sql(
      CREATE TRIGGER refuse_publication BEFORE UPDATE OF status ON custom_courses
      BEGIN SELECT RAISE(ABORT, 'the disk is full'); END;)sql");
  EXPECT_EQ(refusal([&] { publish(db, id); }), "sqlite error: the disk is full");
  EXPECT_EQ(catalog::course(id), nullptr);
  // A draft whose topics were seeded would be a class half published.
  EXPECT_THAT(concepts(), testing::IsEmpty());
  EXPECT_FALSE(db.in_transaction());

  // The second half fails a republication. Taking the course out of the catalogue would be wrong
  // here: the version published before has to be back in place, with its old label and topics.
  db.run_script("DROP TRIGGER refuse_publication");
  publish(db, id);
  db.run_script(R"sql(
      CREATE TRIGGER refuse_publication BEFORE UPDATE OF status ON custom_courses
      BEGIN SELECT RAISE(ABORT, 'the disk is full'); END;)sql");
  const auto published = concepts();
  // The trigger is active again, so this also shows that saving a draft, a review or a read mark
  // does not write the status column.
  change([](CourseDraft& draft) {
    draft.label = "Rust again";
    draft.topics.back().slug = "closures";
  });
  EXPECT_EQ(refusal([&] { publish(db, id); }), "sqlite error: the disk is full");
  ASSERT_NE(catalog::course(id), nullptr);
  EXPECT_EQ(catalog::course(id)->label, "Rust");
  EXPECT_EQ(concepts(), published) << "the topics of the published version stay";
}

TEST_F(Publishing, RegistersOnlyTheQuestionsOnPublishedTopics) {
  // The first question is on a topic of the class, the second has the right prefix but no topic
  // behind it, and the third is on something else. One of the three is registered.
  placement::Bank bank{.course_id = id,
                       .questions = {question("q1", "custom-rust-ownership"),
                                     question("q2", "custom-rust-gone"), question("q3", "other")}};
  save_bank(db, id, bank);
  // The bank is stored at once but reaches the catalogue only when the class is published.
  EXPECT_FALSE(catalog::custom_bank(id));
  publish(db, id);
  auto registered = catalog::custom_bank(id);
  ASSERT_TRUE(registered);
  EXPECT_EQ(json::from_value<placement::Bank>(*registered).questions.size(), 1u);

  // A topic renamed in the draft after publication still keeps its questions: the published
  // curriculum decides until the next publication.
  change([](CourseDraft& draft) { draft.topics[0].slug = "owning"; });
  save_bank(db, id, bank);
  registered = catalog::custom_bank(id);
  ASSERT_TRUE(registered);
  EXPECT_EQ(json::from_value<placement::Bank>(*registered).questions.at(0).id, "q1");

  // No question of this bank fits a published topic, so the bank registered before is withdrawn,
  // while the new one is still stored with the class.
  save_bank(db, id, {.course_id = id, .questions = {question("q2", "custom-rust-gone")}});
  EXPECT_FALSE(catalog::custom_bank(id));
  EXPECT_TRUE(get(db, id).bank);
}

TEST_F(Publishing, StartUpRegistersEveryPublishedClassAgain) {
  save_bank(db, id, {.course_id = id, .questions = {question("q1", "custom-rust-ownership")}});
  publish(db, id);
  // Empties the catalogue of this class, as it would be in a new process.
  catalog::unregister_custom(id);
  const auto skipped =
      create(db, {.title = "Go", .outcome = "write small network services in Go"}, "manual").id;
  // This class has the status but never went through publish, so it has no curriculum to register.
  // It is passed over without an error and not counted.
  db.run("UPDATE custom_courses SET status = 'published' WHERE id = ?1", skipped);

  EXPECT_EQ(load_published(db), 1u);
  ASSERT_NE(catalog::course(id), nullptr);
  EXPECT_EQ(catalog::course(id)->version, "v1");
  EXPECT_TRUE(catalog::custom_bank(id));
  EXPECT_EQ(catalog::course(skipped), nullptr);

  // A curriculum that is there but can't be parsed stops the loading with an error, where an
  // absent one is skipped.
  db.run("UPDATE custom_courses SET curriculum_json = '[' WHERE id = ?1", id);
  EXPECT_THROW(load_published(db), db::DbError);

  Connection old = test::database_at_version(12, fs::path{testing::TempDir()} / "old.db");
  EXPECT_EQ(load_published(old), 0u);
}

TEST_F(Publishing, VoidsAQuestionWithItsReason) {
  EXPECT_EQ(refusal([&] { void_question(db, id, "q1", "wrong"); }),
            "this class has no question bank");
  save_bank(db, id, {.course_id = id, .questions = {question("q1", "custom-rust-ownership")}});
  // Question ids are compared by exact case.
  EXPECT_EQ(refusal([&] { void_question(db, id, "Q1", "wrong"); }),
            "that question is not in the bank");
  // A long reason is cut to 400 characters and not refused.
  auto view = void_question(db, id, "q1", std::string(500, 'r'));
  EXPECT_TRUE(view.bank->questions[0].voided);
  EXPECT_EQ(view.bank->questions[0].void_reason, std::string(400, 'r'));
  // Voiding a question again replaces its reason, and a blank one is trimmed to nothing.
  view = void_question(db, id, "q1", "   ");
  EXPECT_EQ(view.bank->questions[0].void_reason, "");
}

}  // namespace
}  // namespace reva::domain::custom
