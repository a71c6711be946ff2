/*
 * Drives an assessment attempt through a test database: a round is opened or resumed, its answers
 * are saved, the round is submitted, and the attempt then takes a follow-up round or is finished.
 * A changed answer must carry the latest round, because the revision inside it decides whether the
 * change is stale; some tests keep older rounds to provoke refusals. Most refusals are matched by
 * their exact text, so rewording one in the engine breaks a test here.
 */
#include <gmock/gmock.h>

#include "domain/assessments/engine.hpp"
#include "support/database.hpp"
#include "support/enrolment.hpp"
#include "support/sandbox.hpp"

namespace reva::domain::assessments {
namespace {

using test::error_of;
using enum ResponseStatus;

class Assessments : public test::WithDatabase {
 protected:
  Round open(std::string_view context = R"({"a":1,"b":2})", Purpose purpose = Purpose::Diagnostic) {
    return start(db, owner, purpose, json::parse(context), "v1", items, now);
  }

  // Sends the revision of the round it is given, so passing an older Round plays a client whose
  // copy is out of date.
  Round save(const Round& round, std::string_view item, const Response& response) {
    return save_response(db, owner, round.id, round.revision, item, response, now);
  }

  Round answer_all(Round round) {
    // Each result replaces the round, or the second save would carry the revision from before the
    // first.
    for (const Item& item : items) round = save(round, item.id, {"1", Answered});
    return round;
  }

  Submission submit(const Round& round, const Json& result = "graded",
                    Afterwards afterwards = Afterwards::StayActive) {
    Transaction write{db};
    Submission submission = submit_in_transaction(db, owner, round, result, afterwards, now);
    write.commit();
    return submission;
  }

  const Instant now = time::now();
  Owner owner{OwnerKind::EnrollmentDraft, test::save_draft(db, "javascript").id};
  std::vector<Item> items{{"first", "Why?"}, {"second", "How?"}};
};

TEST_F(Assessments, AnOpenAttemptResumesOnlyWithItsFrozenDefinition) {
  const Round first = open();
  EXPECT_EQ(open(R"({"b":2,"a":1})").id, first.id);
  // Key order does not matter, but 1 and 1.0 count as different contexts.
  EXPECT_EQ(error_of([&] { open(R"({"a":1.0,"b":2})"); }),
            "an assessment is already in progress; resume its frozen version");
  EXPECT_THROW(open("{}", Purpose::Lesson), db::DbError);

  submit(answer_all(first));
  // The follow-up has no items, yet open() with the two original ones resumes it.
  const Round second = append_round(db, first.attempt_id, "v1", {}, now);
  EXPECT_EQ(second.ordinal, 2);
  EXPECT_EQ(open().id, second.id);
  EXPECT_EQ(test::count(db, "assessment_attempts"), 1);
}

TEST_F(Assessments, ARefusedRoundLeavesNoAttempt) {
  // The 257 items also share one default ID, so the first message shows that the count is checked
  // before the IDs.
  const std::pair<std::vector<Item>, std::string_view> cases[] = {
      {std::vector<Item>(257), "invalid assessment round definition"},
      {{{"a"}, {"a"}}, "assessment item IDs must be nonempty and unique"},
      {{{std::string(201, 'a')}}, "assessment item IDs must be nonempty and unique"}};
  for (const auto& [refused, text] : cases) {
    items = refused;
    EXPECT_EQ(error_of([&] { open(); }), text);
  }
  // The refused 201-character ID is still in items, so the owner must be checked before them.
  owner.key = "draft-unknown";
  EXPECT_EQ(error_of([&] { open(); }), "assessment owner is unavailable");
  EXPECT_EQ(test::count(db, "assessment_attempts"), 0);
}

TEST_F(Assessments, ARepeatedSaveSucceedsButAStaleChangeDoesNot) {
  const Round fresh = open();
  EXPECT_EQ(save(fresh, "first", {"1", Draft}).revision, 1);
  // The old revision passes because the stored answer already matches; changing only Draft to
  // Answered is a real change.
  EXPECT_EQ(save(fresh, "first", {"1", Draft}).revision, 1);
  EXPECT_EQ(error_of([&] {
              save(fresh, "first", {"1", Answered});
            }),
            "assessment answers changed; reload the saved round before editing");

  const Round stored = round(db, fresh.id);
  EXPECT_EQ(stored.responses, (Responses{{"first", {"1", Draft}}}));
  EXPECT_EQ(error_of([&] { save(stored, "First", {}); }),
            "question does not belong to this frozen round");
  EXPECT_EQ(error_of([&] { save(stored, "first", {std::string(65537, 'a')}); }),
            "assessment answer exceeds 64 KiB");
  // 64 KiB is 64 * 1024 = 65536 bytes, so this length just fits. The refused saves left the
  // revision at 1.
  EXPECT_EQ(save(stored, "first", {std::string(65536, 'a')}).revision, 2);
}

TEST_F(Assessments, OnlyTheFinalAnswersThatWereGradedAreSubmitted) {
  const Round undecided = save(save(open(), "first", {"", Skipped}), "second", {"2", Draft});
  EXPECT_EQ(error_of([&] { submit(undecided); }),
            "answer or explicitly skip every item before submitting");

  // A grader has read these answers when the next save changes them, so the grade would no longer
  // describe what is stored.
  const Round graded = save(undecided, "second", {"2", Answered});
  const Round changed = save(graded, "second", {"3", Answered});
  EXPECT_EQ(error_of([&] { submit(graded); }),
            "assessment answers or round changed while grading; submit the saved answers again");
  EXPECT_EQ(test::count(db, "assessment_submissions"), 0);

  EXPECT_EQ(submit(changed, "one").responses, changed.responses);
  // The repeat returns the stored result "one" and ignores its own Complete, so the attempt stays
  // Active.
  EXPECT_EQ(submit(changed, "two", Afterwards::Complete).result, "one");
  EXPECT_EQ(latest(db, owner, Purpose::Diagnostic)->status, AttemptStatus::Active);
  EXPECT_EQ(error_of([&] { save(changed, "first", {}); }),
            "this assessment round is already submitted");
}

TEST_F(Assessments, AnotherOwnerCanNeitherAnswerNorSubmit) {
  const Round answered = answer_all(open());
  owner.key = test::save_draft(db, "typescript").id;
  EXPECT_EQ(error_of([&] { save(answered, "first", {}); }),
            "assessment owner changed or the attempt is no longer active");
  EXPECT_EQ(error_of([&] { submit(answered); }), "assessment belongs to another owner");
}

TEST_F(Assessments, AnAttemptGoesOnOrEndsOnlyAfterItsRoundIsSubmitted) {
  const Round first = answer_all(open());
  const auto append = [&] { append_round(db, first.attempt_id, "v1", items, now); };
  const auto finish = [&] { finish_attempt(db, owner, first.attempt_id, now); };
  EXPECT_EQ(error_of(append), "submit the current round before creating a follow-up");
  EXPECT_EQ(error_of(finish), "submit the current round before finishing");

  submit(first);
  finish();
  // Finishing again is accepted, while appending to a finished attempt is refused.
  finish();
  EXPECT_EQ(error_of(append), "assessment is already terminal");
  EXPECT_NE(open().attempt_id, first.attempt_id);
}

}  // namespace
}  // namespace reva::domain::assessments
