/*
 * Covers lessons kept in the `language_sessions` table, which are shown, graded and closed by
 * calls of their own. The tests add a stored lesson, then submit its answers either directly to
 * the database or through the desk. A session can be graded once, and a refused submission must
 * leave the scores and progress untouched.
 */
#include "subjects/language/earlier.hpp"

#include "base/lists.hpp"
#include "language/planning.hpp"
#include "language/programs.hpp"
#include "support/desk.hpp"

namespace reva::language {
namespace {

using testing::HasSubstr;
using testing::Not;

class EarlierLessons : public Programs {
 protected:
  std::string refusal(const SubmitSessionInput& input) {
    return test::error_of([&] { submit_session(db, input, first_day); });
  }

  StoredLesson lesson = build_lesson("german", "A1", german("A1").units[0], 4);
  // Answers are matched to questions by position, so this list follows the lesson's order.
  const std::vector<std::uint64_t> right =
      lists::map(lesson.questions, &StoredQuestion::correct_index);
};

TEST_F(EarlierLessons, TheNewestIsShownWithoutAnswersAndGradedOnce) {
  // An older session whose lesson can't be parsed must not keep the newer one from being found.
  add_legacy_session("unreadable");
  const auto id = add_legacy_session(json::write(lesson));
  EXPECT_FALSE(active_session_for(db, "italian"));
  const auto shown = active_session_for(db, "german").value();
  EXPECT_EQ(shown.session_id, std::to_string(id));
  EXPECT_EQ(shown.lifecycle, "in_progress");
  EXPECT_EQ(shown.speech_locale, "de-DE");
  EXPECT_THAT(shown.phase_requirement.value(), HasSubstr("Play the model exchange"));
  EXPECT_THAT(json::write(shown.questions), Not(HasSubstr("correct_index")));

  // The speaking task is left undone, yet the submission passes.
  const SubmitSessionInput input{id, right, " Hallo ", false, true, 9};
  const auto result = submit_session(db, input, first_day);
  EXPECT_TRUE(result.passed);
  EXPECT_EQ(result.progress.completed_steps, 3);
  // The response is compared as exact text, so key order and spacing count. Here the spaces around
  // the writing and the confidence of 9 are kept as sent.
  EXPECT_EQ(db.one<std::string>("SELECT response_json FROM language_sessions WHERE id = ?1", id),
            R"({"answers":)" + json::write(right) +
                R"(,"confidence":9,"listened":true,"speaking_completed":false,)"
                R"("writing_response":" Hallo "})");
  EXPECT_EQ(refusal(input), "this language session is already finished");
}

TEST_F(EarlierLessons, AreGradedThroughTheDeskOnce) {
  const auto id = add_legacy_session(json::write(lesson));
  test::Desk desk;
  const Json input{{"input",
                    {{"session_id", id},
                     {"answers", right},
                     {"writing_response", "Hallo"},
                     {"speaking_completed", false},
                     {"listened", true},
                     {"confidence", 9}}}};
  const Json result = desk.call("submit_language_session", input);
  EXPECT_EQ(result["passed"], true) << json::write(result);
  // The id goes in as a number and comes back as text.
  EXPECT_EQ(result["session_id"], std::to_string(id));
  EXPECT_EQ(desk.rejection("submit_language_session", input),
            "this language session is already finished");
  EXPECT_EQ(db.one<std::string>("SELECT status FROM language_sessions WHERE id = ?1", id),
            "completed");
}

TEST_F(EarlierLessons, ARefusedSubmissionStoresNothing) {
  const auto id = add_legacy_session(json::write(lesson));
  // Four answers for five questions are refused for their number; in the next call the count is
  // right but 4 is past the last choice, and the message counts answers from 1.
  EXPECT_EQ(refusal({id, {0, 0, 0, 0}}), "answer every knowledge check before submitting");
  EXPECT_EQ(refusal({id, {0, 4, 0, 0, 0}}), "answer 2 is invalid");

  // `right` was filled before this change, so its fifth answer is still valid and the refusal
  // comes from the stored question. The damaged lesson gets a session of its own, which leaves
  // `id` usable below.
  lesson.questions[4].correct_index = 4;
  EXPECT_THAT(refusal({add_legacy_session(json::write(lesson)), right}),
              HasSubstr("Question 5 is damaged"));

  db.run_script(
      "CREATE TRIGGER fault BEFORE UPDATE ON language_sessions "
      "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  // These answers are all valid, so the submission gets as far as its writes. When closing the
  // session fails, the scores and unit progress must be undone with it.
  EXPECT_THAT(refusal({id, right}), HasSubstr("disk full"));
  EXPECT_EQ(test::count(db, "language_skill_scores"), 0);
  EXPECT_EQ(test::count(db, "language_unit_progress"), 0);
}

}  // namespace
}  // namespace reva::language
