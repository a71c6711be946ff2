/*
 * Checks how review questions are picked from a bundled lesson and how a spaced review is planned,
 * prepared and refused, against the fixture's database. Tests mark topics as due with make_due,
 * store a past lesson with teach, then read what a review would ask through material. Sessions are
 * put aside with skip between steps, because an unfinished lesson blocks a review. The inherited
 * `now` and `today` decide what is due.
 */
#include "subjects/engineering/review.hpp"

#include "domain/sessions/leases.hpp"
#include "subjects/engineering_class.hpp"
#include "subjects/lifecycle.hpp"

namespace reva::subjects::engineering {
namespace {

using classroom::StoredQuestion;
using test::error_of;
using testing::ElementsAre;
using Prompts = std::vector<std::string>;

Prompts prompts_of(const std::vector<StoredQuestion>& questions) {
  return lists::map(questions, &StoredQuestion::prompt);
}

TEST(BundledQuestions, AreTheFirstFiveWithChoicesLessThoseWithoutTheirAnswer) {
  // The free question is passed over, so the first five with choices are p0 to p4. p2 drops out
  // because "maybe" is not among its choices, while " yes" matches despite its space. Takeaways go
  // by position before that drop, so p3 keeps k3, and p4, which has no fifth takeaway, uses its
  // own prompt.
  generator::FallbackCourse lesson{.key_takeaways = {"k0", "k1", "k2", "k3"}};
  lesson.questions.push_back({.prompt = "Explain.", .kind = "free"});
  for (const std::string prompt : {"p0", "p1", "p2", "p3", "p4", "p5", "p6"}) {
    lesson.questions.push_back(
        {prompt, "mcq", Prompts{"no", "yes"}, prompt == "p2" ? "maybe" : " yes"});
  }
  EXPECT_THAT(lists::map(bundled_questions(lesson), &StoredQuestion::learning_objective),
              ElementsAre("k0", "k1", "k3", "p4"));
}

class Review : public EngineeringClass {
 protected:
  Review() { now = time::now(); }

  void make_due(std::string_view slug, std::string_view date) {
    db.run(
        "INSERT OR REPLACE INTO mastery (concept_id, state, next_review_date) VALUES (?1, ?2, ?3)",
        test::concept_id(db, slug), "mastered", date);
  }

  /// Gives the class a past lesson on the topic.
  void teach(std::string_view slug, const Prompts& prompts) {
    const auto topic = db::get_concept(db, test::concept_id(db, slug)).value();
    // Ignores the offered candidates, so the lesson is on the requested topic whatever the planner
    // would have chosen.
    const auto select = [&](const auto&) { return json::to_value(Selection::of(topic, {}, "")); };
    auto lesson = lesson_on(topic.id);
    lesson.questions = questions_asking(prompts);
    const Session session = plan_session(db, program(), {}, {}, select, now);
    skip(db, ready(session, lesson).id, now);
  }

  // Planning again while a review is open leads back to that same review, so tests may call this
  // repeatedly.
  Session reviewed() { return prepare_review(db, plan_review(db, program(), today, now).id, now); }

  /// The review that is due now. It is then put aside.
  classroom::StoredEngineeringLesson material() {
    return stored_lesson(db, skip(db, reviewed().id, now).id).value();
  }
};

TEST_F(Review, IsOfTheLongestDueTopicAndWaitsForAnUnfinishedLesson) {
  make_due("lb-search", "2026-03-03");
  // 2026-03-03 is still ahead of the fixture's today, so this one topic is not yet due.
  EXPECT_EQ(error_of([&] { reviewed(); }), "No review is due in " + program().label + " today.");
  make_due("lb-quoting", today);
  make_due("lb-pipelines", "2026-02-20");

  const Session lesson = planned();
  EXPECT_EQ(error_of([&] { reviewed(); }),
            "Finish or discard the saved lesson before starting a review.");
  skip(db, lesson.id, now);

  const Session review = reviewed();
  // Two topics are due by now, and the earlier date, 2026-02-20, wins over today.
  EXPECT_EQ(selection(review).slug, "lb-pipelines");
  EXPECT_EQ(selection(review).reason, "spaced review due 2026-02-20");
  EXPECT_EQ(reviewed().revision, review.revision);
}

TEST_F(Review, PrefersQuestionsThatTheLastLessonDidNotAsk) {
  make_due("lb-quoting", today);
  const auto first = material();
  const Prompts bundled = prompts_of(first.questions);
  // The iterators below step back up to three from the end, which needs at least three questions.
  ASSERT_GE(bundled.size(), 3);
  EXPECT_EQ(first.source, "retrieval:fresh");
  EXPECT_EQ(material().source, "retrieval:fresh") << "a review is no lesson";

  // Leaves two bundled questions unasked. That is too few for a fresh review, so the whole set
  // comes back as a repeat.
  teach("lb-quoting", {bundled.begin(), bundled.end() - 2});
  const auto repeated = material();
  EXPECT_EQ(repeated.source, "retrieval:repeat");
  EXPECT_EQ(prompts_of(repeated.questions), bundled);

  // Leaves three unasked, which is enough. The third from the end was asked by the lesson before
  // this one, so it counts as unseen only because the latest lesson alone is compared.
  Prompts seen{bundled.begin(), bundled.end() - 3};
  seen.push_back("Something else?");
  teach("lb-quoting", seen);
  const auto unseen = material();
  EXPECT_EQ(unseen.source, "retrieval:fresh");
  EXPECT_EQ(prompts_of(unseen.questions), Prompts(bundled.end() - 3, bundled.end()));
  // Ids are numbered anew from 1 within the review and do not keep their bundled positions.
  EXPECT_THAT(lists::map(unseen.questions, &StoredQuestion::id), ElementsAre(1, 2, 3));
}

TEST_F(Review, WithoutAReferenceLessonNeedsAnEarlierLesson) {
  make_due("lb-help", today);
  // Planning succeeds without material; it is the preparation in reviewed() that fails, and its
  // error stays on the job under this id.
  const Session bare = plan_review(db, program(), today, now);
  EXPECT_EQ(error_of([&] { reviewed(); }), "No retrieval material exists for " +
                                               selection(bare).title +
                                               " yet; complete a lesson on it first.");
  EXPECT_THAT(domain::sessions::preparation(db, bare.id).error.value(),
              testing::HasSubstr("for this topic yet"));
  skip(db, bare.id, now);

  teach("lb-help", {"a?", "b?"});
  const auto lesson = material();
  EXPECT_THAT(prompts_of(lesson.questions), ElementsAre("a?", "b?"));
  EXPECT_FALSE(lesson.fresh_sample());
}

TEST_F(Review, OfATopicThatIsGoneFailsItsJobEveryTime) {
  make_due("lb-quoting", today);
  const Session review = plan_review(db, program(), today, now);
  // Removes the topic after the review was planned, so the session still refers to it when
  // preparation looks it up.
  db.run_script("DELETE FROM mastery; DELETE FROM concepts WHERE slug = 'lb-quoting'");
  // The failed review stays open and is tried again, so the same job counts 1 and then 2 attempts.
  for (const std::uint32_t attempt : {1, 2}) {
    EXPECT_EQ(error_of([&] { reviewed(); }), "the reviewed topic no longer exists");
    const auto job = domain::sessions::preparation(db, review.id);
    EXPECT_EQ(job.status, domain::sessions::PreparationStatus::Failed);
    EXPECT_EQ(job.attempts, attempt);
  }
}

}  // namespace
}  // namespace reva::subjects::engineering
