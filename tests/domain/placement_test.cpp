/*
 * Takes a learner through a check and on to a recommended path, and tests the question banks the
 * checks draw on. begin() saves a draft and starts a check, sit() answers and submits one round,
 * and conclude() finishes the check and then asks for a path, which is refused while a diagnostic
 * is unfinished. They share draft, which begin() overwrites, so they act on the course begun last.
 */
#include <map>

#include <gmock/gmock.h>

#include "base/lists.hpp"
#include "base/text.hpp"
#include "catalog/catalog.hpp"
#include "domain/banks/practice.hpp"
#include "domain/own_course.hpp"
#include "domain/placement/check.hpp"
#include "support/database.hpp"
#include "support/enrolment.hpp"
#include "support/sandbox.hpp"

namespace reva::domain::placement {
namespace {

using assessments::Response;
using test::error_of;
using test::OwnCourse;
using testing::ElementsAre;
using enum assessments::ResponseStatus;

// Relies on the questions asked having the choice with id 1 as their key, at whatever place it is
// shown.
const Response right{"1", Answered};
const Response wrong{"2", Answered};
const Response skipped{"", Skipped};

std::vector<std::string> ids(const std::vector<PathTopic>& topics) {
  return lists::map(topics, &PathTopic::id);
}

class Placement : public test::WithDatabase {
 protected:
  // With restart set, a finished check is followed by a new one, while a check still open for an
  // unchanged draft is resumed: beginning german twice further down gives the same attempt_id.
  DiagnosticView begin(std::string_view course_id) {
    draft = test::save_draft(db, course_id, R"({"entry": {"route": "diagnostic"}})");
    return start(db, draft.id, draft.revision, /*restart=*/true, now);
  }

  /// Submits the round, answered rightly except at the given places.
  DiagnosticView sit(const DiagnosticView& check, std::map<std::size_t, Response> others = {}) {
    std::uint32_t revision = check.revision;
    for (std::size_t place = 0; place < check.questions.size(); ++place) {
      // Saving returns the revision that the next save, and finally submit, must hand in.
      // try_emplace keeps a response given for this place and puts right where there is none;
      // others is a copy, so the caller's map stays as it was.
      revision = save_response(db, draft.id, check.round_id, revision, check.questions[place].id,
                               others.try_emplace(place, right).first->second, now);
    }
    return submit(db, draft.id, check.round_id, revision, now);
  }

  Recommendation conclude(const DiagnosticView& check) {
    finish(db, draft.id, check.round_id, now);
    return recommend(db, draft.id, draft.revision);
  }

  const Instant now = time::now();
  enrollment::EnrollmentDraft draft;
};

TEST(Banks, EachFaultIsRefusedInItsOwnWords) {
  const std::string_view invalid = "invalid authored diagnostic question";
  // Captureless lambdas, so that they convert to plain function pointers. A row spoils one thing,
  // and the loop takes a fresh bank for it, or an earlier fault could be reported in place of the
  // one expected.
  const std::pair<void (*)(Bank&), std::string_view> cases[] = {
      {[](Bank& bank) { bank.questions[13].id = bank.questions[0].id; }, invalid},
      {[](Bank& bank) { bank.questions[0].prompt = " "; }, invalid},
      {[](Bank& bank) { bank.questions[5].competency = "js-event-loop"; }, invalid},
      {[](Bank& bank) { bank.questions[0].answer = "4"; }, invalid},
      {[](Bank& bank) {
         bank.questions[0].choices = {{"1", "Alone"}};
       },
       invalid},
      {[](Bank& bank) { bank.questions[5].criterion = bank.questions[4].criterion; },
       "duplicate diagnostic criterion"},
      {[](Bank& bank) { bank.questions[12].followup_for = "none"; }, "unknown follow-up criterion"},
      {[](Bank& bank) { bank.questions[12].entry_point = "production"; },
       "follow-up coverage changed"},
      {[](Bank& bank) { bank.questions[5].entry_point = "production"; },
       "a diagnostic bank must sample every entry point of its course"},
      {[](Bank& bank) { bank.version = ""; }, "incomplete diagnostic bank"}};
  for (const auto& [spoil, text] : cases) {
    Bank spoilt = bank("linux-bash");
    spoil(spoilt);
    EXPECT_EQ(error_of([&] { validate_bank("linux-bash", spoilt); }), text);
  }
}

TEST(Banks, EveryAuthoredBankIsSoundAndNoFixedPickPassesAStage) {
  for (const auto& course : catalog::built_in()) {
    const Bank sound = bank(course.id);
    for (const auto& stage : course.entry_points) {
      const std::vector<Question> asked = sound.entry_questions(stage.id);
      // A learner who always picks the same place must miss something at every stage.
      for (std::size_t place = 0; place < 3; ++place) {
        const auto right_there = [&](const Question& question) {
          return question.choices.at(place).id == question.answer;
        };
        // For an empty list all_of is true, so a stage without entry questions fails here as well.
        // at() throws if a question has fewer than three choices.
        EXPECT_FALSE(std::ranges::all_of(asked, right_there))
            << course.id << " " << stage.id << " place " << place;
      }
    }
  }
}

TEST(Banks, NoAuthoredKeyCanBeToldByItsLength) {
  // A learner who always picks the longest choice must do no better than one who guesses, in the
  // engineering banks as in the language ones.
  std::map<catalog::SubjectKind, std::pair<std::size_t, std::size_t>> longest_right_of_asked;
  for (const auto& course : catalog::built_in()) {
    auto& [longest_right, asked] = longest_right_of_asked[course.kind];
    for (const auto& question : bank(course.id).questions) {
      const auto length = [](const Choice& choice) { return text::char_count(choice.text); };
      const auto* key = lists::find(question.choices, question.answer, &Choice::id);
      ASSERT_NE(key, nullptr) << question.id;
      // A key that ties with another choice is not counted, since picking the longest would not
      // single it out.
      const bool strictly_longest = std::ranges::all_of(question.choices, [&](const Choice& other) {
        return &other == key || length(other) < length(*key);
      });
      ++asked;
      if (strictly_longest) ++longest_right;
    }
  }
  for (const auto& [kind, counts] : longest_right_of_asked) {
    const auto [longest_right, asked] = counts;
    // One in three is what guessing among three choices gives. Multiplying avoids a rounded
    // division: of 14 questions, 4 may have the longest key (12 against 14) but 5 may not (15).
    EXPECT_LE(longest_right * 3, asked) << longest_right << " of " << asked;
  }
}

TEST(Banks, AQuestionIsWrittenWithoutItsUnusedKeys) {
  Question question{.id = "q"};
  EXPECT_THAT(json::write(question), testing::EndsWith(R"("explanation":"","followup_for":null})"));
  question.voided = true;
  EXPECT_THAT(json::write(question), testing::EndsWith(R"("followup_for":null,"voided":true})"));
}

TEST_F(Placement, LessonsBeginAtTheFirstStageThatWasNotFullyShown) {
  // Places run through the stages three at a time: 2 lies in foundations, 3 in mechanisms, 8 in
  // production and 11 in synthesis. The earliest stage with a miss decides, and a skip is a miss.
  // Without one, lessons begin at the last stage.
  const std::pair<std::map<std::size_t, Response>, std::string_view> cases[] = {
      {{{2, wrong}}, "foundations"},
      {{{3, skipped}}, "mechanisms"},
      {{{8, wrong}, {11, wrong}}, "production"},
      {{}, "synthesis"}};
  for (const auto& [misses, stage] : cases) {
    EXPECT_EQ(conclude(sit(begin("linux-bash"), misses)).entry_point, stage);
  }
}

TEST_F(Placement, ALanguageIsCheckedAndPlacedNoHigherThanItsTarget) {
  const DiagnosticView check = begin("german");
  EXPECT_THAT(lists::map(check.stages, &StageSample::id), ElementsAre("A1", "A2"));
  EXPECT_EQ(check.estimated_minutes, 8);
  EXPECT_EQ(
      check.scope_note,
      "6 short questions on A1 · First interactions to A2 · Everyday situations, the stages up to "
      "your goal, so the check can place you at any of them.");

  const Recommendation plan = conclude(sit(check));
  EXPECT_THAT(plan.explanation,
              testing::StartsWith("The check sampled A1 · First interactions to A2 · Everyday "
                                  "situations. Your lessons begin"));
  // This begins another course and replaces draft, so the german plan has to be taken first.
  EXPECT_THAT(conclude(sit(begin("linux-bash"))).explanation,
              testing::StartsWith("The check sampled every stage of this course."));
  EXPECT_EQ(plan.entry_point, "A2");
  ASSERT_THAT(ids(plan.earlier_topics), ElementsAre("A1"));
  EXPECT_EQ(plan.earlier_topics[0].label, "A1 · First interactions introductory material");
}

TEST_F(Placement, WhatIsNeededLaterIsARefresherUnlessTheCheckShowedIt) {
  const Recommendation checked = conclude(sit(begin("linux-bash"), {{3, wrong}}));
  EXPECT_THAT(ids(checked.refreshers), ElementsAre("lb-file-operations"));

  // The same start as the checked path, and so the same earlier topics, but with no answers to go
  // by. lb-quoting stays a refresher although declared familiar: a declaration does not count as
  // having shown it.
  draft = test::save_draft(db, "linux-bash", R"({"entry": {
      "route": "manual", "entry_point": "mechanisms", "familiar_competencies": ["lb-quoting"]}})");
  const Recommendation declared = recommend(db, draft.id, draft.revision);
  ASSERT_EQ(ids(declared.earlier_topics), ids(checked.earlier_topics));
  EXPECT_THAT(ids(declared.refreshers),
              ElementsAre("lb-file-operations", "lb-quoting", "lb-streams"));
  EXPECT_EQ(declared.earlier_topics.at(3).reason, "Declared familiar; not assessed.");
}

TEST_F(Placement, ASkippedFollowUpLeavesTheVerdictAndAnAnsweredOneReplacesIt) {
  const DiagnosticView entry = sit(begin("linux-bash"), {{0, wrong}, {1, skipped}, {2, wrong}});
  // Place 0 is skipped again and the others are right. Criterion 0 keeps its first verdict;
  // criterion 1 goes from Unknown to Passed and keeps both as evidence. The count stays at 12, as
  // a follow-up adds no criterion.
  const DiagnosticView done = sit(follow_up(db, draft.id, entry.round_id, now), {{0, skipped}});
  EXPECT_TRUE(done.completed);
  ASSERT_EQ(done.criteria.size(), 12);
  EXPECT_EQ(done.criteria[0].verdict, Verdict::NeedsPractice);
  EXPECT_EQ(done.criteria[1].verdict, Verdict::Passed);
  EXPECT_THAT(lists::map(done.criteria[1].evidence, &CriterionEvidence::verdict),
              ElementsAre(Verdict::Unknown, Verdict::Passed));
}

TEST_F(Placement, ARoundIsSubmittedOnlyWithSoundAndFinalAnswers) {
  const DiagnosticView check = begin("german");
  const auto save = [&](const Response& response) {
    save_response(db, draft.id, check.round_id, 0, check.questions[0].id, response, now);
  };
  // An answer without a choice, a skip with one, and a draft of a choice that is not offered. The
  // refusals leave the revision at 0, which the accepted save below still hands in.
  for (const Response& unsound : {Response{"", Answered}, {"1", Skipped}, {"9", Draft}}) {
    EXPECT_EQ(error_of([&] { save(unsound); }),
              "select an available answer or explicitly skip this question");
  }
  EXPECT_EQ(error_of([&] { submit(db, draft.id, check.round_id, 0, now); }),
            "answer or skip every question");
  save({"1", Draft});
  EXPECT_EQ(error_of([&] { submit(db, draft.id, check.round_id, 1, now); }),
            "confirm or skip every question");
  EXPECT_EQ(error_of([&] { recommend(db, draft.id, draft.revision); }),
            "finish the diagnostic or choose another entry route before reviewing the path");
  EXPECT_EQ(begin("german").attempt_id, check.attempt_id);
}

TEST_F(Placement, VoidingAQuestionMakesAnOpenCheckStaleButLetsItEnd) {
  OwnCourse course;
  const DiagnosticView check = begin(course.id);
  EXPECT_TRUE(check.matches_draft);

  // Registering the bank with a voided question changes it under the open check, which then no
  // longer matches its draft. It can still be answered to the end: the error means that no path is
  // recommended from it, yet the check is stored as completed.
  course.bank.questions[4].voided = true;
  course.register_bank();
  EXPECT_FALSE(has_bank(course.id));
  EXPECT_FALSE(get(db, draft.id)->matches_draft);
  EXPECT_EQ(error_of([&] { conclude(sit(check)); }),
            "the setup, goal or diagnostic bank changed; complete a new check or choose a manual "
            "starting point");
  EXPECT_TRUE(get(db, draft.id)->completed);
}

TEST_F(Placement, PracticeQuestionsAreKeptApartFromTheChecks) {
  const auto add = [&](std::string id, std::string prompt) {
    return banks::add(db, "german", {{.id = id, .entry_point = "A2", .prompt = prompt}}, now);
  };
  add("first", "Wie spät ist es?");
  EXPECT_EQ(add("second", "Wo wohnst du?").per_stage.at(1).count, 2);

  // The reason is trimmed and cut from 500 to 400 characters. Of the two questions one is then
  // usable, and the 14 in the checks' bank are untouched.
  const auto voided = banks::void_question(db, "german", "first", " " + std::string(500, 'x'), now);
  EXPECT_EQ(voided.questions.at(0).void_reason, std::string(400, 'x'));
  EXPECT_EQ(voided.usable, 1);
  EXPECT_EQ(voided.checks_bank.questions, 14);
  // Case and outer spaces do not make a prompt new, Ä against ä included. The question it repeats
  // has been voided and still counts as held.
  EXPECT_EQ(error_of([&] { add("third", " WIE SPÄT IST ES? "); }),
            "every question the tutor wrote repeats one already held");
  EXPECT_FALSE(banks::clear(db, "german").written_at);
}

}  // namespace
}  // namespace reva::domain::placement
