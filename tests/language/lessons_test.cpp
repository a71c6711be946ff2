/*
 * Checks the path from choosing a unit to accepting a lesson: which unit and phase come next, how
 * the questions and text of a curated lesson follow from them, and what the quality gate says of a
 * rewritten lesson. Unit selection reads progress from a database, while the lesson tests work
 * straight from the curriculum. Several of them walk the whole curriculum, so a change to its
 * content can fail them as well as a change to the code.
 */
#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <set>

#include "base/lists.hpp"
#include "base/text.hpp"
#include "language/planning.hpp"
#include "language/programs.hpp"
#include "language/quality.hpp"

namespace reva::language {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

class UnitSelection : public Programs {
 protected:
  /// The chosen unit's place in its level, and the phase.
  std::pair<int, int> next(std::string_view level, bool revisit = false) {
    // The subtraction below works because the returned unit refers into the level's own list; a
    // copy of the unit would have no place there.
    const auto [unit, phase] = select_unit(db, "german", german(level), revisit);
    return {&unit - german(level).units.data(), phase};
  }
};

TEST_F(UnitSelection, FoundationsComeFirstAndThenUnitsAdvanceTogether) {
  std::string order;
  for (int lesson = 0; lesson < 16; ++lesson) {
    const auto [unit, phase] = next("A1");
    order += fmt::format("{}.{} ", unit, phase);
    set_progress(german("A1").units[unit], phase);
  }
  // The first two units take three passes each before the others open. Units 2 to 9 then get one
  // pass each, and the second round starts again at unit 2, not at unit 0.
  EXPECT_EQ(order, "0.1 0.2 0.3 1.1 1.2 1.3 2.1 3.1 4.1 5.1 6.1 7.1 8.1 9.1 2.2 3.2 ");
}

TEST_F(UnitSelection, AFinishedLevelReturnsToItsWeakestUnit) {
  for (const auto* level : {"A1", "B2"}) {
    finish_units(german(level));
    // Units 4 and 7 tie for the lowest score, and the earlier one must win. The 99 passes lie far
    // beyond the plan: the phase offered stops at one past the planned sessions, which for A1 is 3
    // + 1 = 4.
    set_progress(german(level).units[4], 99, 0.5);
    set_progress(german(level).units[7], 99, 0.5);
  }
  EXPECT_EQ(next("A1"), std::pair(4, 4));
  // A finished B2 refuses to go on unless a revisit is asked for, whereas the finished A1 above
  // hands out its weakest unit unasked.
  EXPECT_EQ(test::error_of([&] { next("B2"); }),
            "German is complete; every B2 unit is finished. Revisit to practice again.");
  EXPECT_EQ(next("B2", true), std::pair(4, 28));
}

void expect_sound(const StoredLesson& lesson) {
  EXPECT_THAT(lists::map(lesson.questions, &StoredQuestion::id), ElementsAre(1, 2, 3, 4, 5));
  for (const auto& question : lesson.questions) {
    // A set drops repeats, so a choice offered twice among four would bring the size down to 3.
    EXPECT_EQ(std::set(question.choices.begin(), question.choices.end()).size(), 4)
        << question.prompt;
    EXPECT_LT(question.correct_index, question.choices.size());
  }
  EXPECT_FALSE(lesson.markdown.contains("{{"));
}

TEST(CuratedLesson, EveryPassOfEveryUnitHasFiveQuestionsWithFourDifferentChoices) {
  for (const auto language : language_ids) {
    for (const auto& level : curriculum(language).levels) {
      for (const auto& unit : level.units) {
        SCOPED_TRACE(unit.slug);
        // One pass more than planned, because a finished unit that comes back is given that phase.
        for (std::int64_t phase = 1; phase <= level.sessions_per_unit + 1; ++phase) {
          expect_sound(build_lesson(language, level.level, unit, phase));
        }
        // An agent that keeps the tasks as they are must not fail the gate for them.
        const auto lesson = build_lesson(language, level.level, unit, 1);
        EXPECT_EQ(validate_generated_lesson(lesson, lesson), std::nullopt);
      }
    }
  }
}

TEST(CuratedLesson, ThePhaseRotatesWhatIsAsked) {
  // A copy, since the strands of its checks are changed further down.
  auto unit = german("B1").units[0];
  const auto answers = [&](std::int64_t phase) {
    return lists::map(build_questions(unit, phase), [](const StoredQuestion& question) {
      return question.choices.at(question.correct_index);
    });
  };
  const auto check = [&](int at) { return unit.checks[at].choices[unit.checks[at].correct_index]; };
  const auto& words = unit.vocabulary;

  EXPECT_THAT(answers(1), ElementsAre(words[0].meaning, words[3].meaning,
                                      unit.phrases[0].translation, check(0), check(1)));
  EXPECT_THAT(answers(9), ElementsAre(words[0].term, words[3].term, unit.dialogue[1].target,
                                      check(3), check(4)));
  // Phase 7 asks three authored checks where phases 1 and 9 ask two, and the choice wraps from the
  // last check to the first: 3, 4, 0.
  EXPECT_THAT(answers(7), ElementsAre(unit.dialogue[1].translation, words[7].term, check(3),
                                      check(4), check(0)));

  for (auto& authored : unit.checks) authored.strand = strand::grammar;
  // With writing left on checks 0 and 3 alone, phase 5 must pick those two. The rotation still
  // holds among them, so 3 comes before 0.
  unit.checks[0].strand = unit.checks[3].strand = strand::writing;
  EXPECT_THAT(answers(5), ElementsAre(words[4].term, words[6].term, unit.phrases[4].target,
                                      check(3), check(0)));
}

/// Whether each of four outcomes came about as often as chance would have it, give or take.
bool fair(const std::array<int, 4>& counts) {
  const auto total = counts[0] + counts[1] + counts[2] + counts[3];
  // Each count must be more than a fifth of the total, where an even split gives a quarter. Of
  // 100, the counts 21, 21, 21 and 37 pass, but a single 20 fails. Four zeros fail too, so a test
  // that counted nothing cannot pass.
  return std::ranges::all_of(counts, [&](int count) { return count * 5 > total; });
}

/// Between the quotes of a made question's prompt.
std::string_view asked_line(std::string_view prompt) {
  // The curly quote takes several bytes in UTF-8, so its size is added rather than 1. The prompt
  // must contain both quotes, and the result is a view into it that must not outlive it.
  const auto open = prompt.find("“") + std::string_view{"“"}.size();
  return prompt.substr(open, prompt.find("”", open) - open);
}

TEST(CuratedLesson, NoRightAnswersPlaceCanBeToldFromTheOneBefore) {
  // Over every pass of every unit: how far the right answer moves from one made question to the
  // next, and where it lands. Each way should be about as likely as the others.
  std::array<int, 4> moves{};
  std::array<int, 4> places{};
  for (const auto language : language_ids) {
    for (const auto& level : curriculum(language).levels) {
      for (const auto& unit : level.units) {
        const auto authored = lists::map(unit.checks, &SeedCheck::prompt);
        for (std::int64_t phase = 1; phase <= level.sessions_per_unit + 1; ++phase) {
          // Starts empty for each pass, as a move is counted between questions of the same lesson.
          std::optional<std::size_t> before;
          for (const auto& question : build_questions(unit, phase)) {
            // Authored checks keep the place their author gave them and have a test of their own.
            // Skipping one leaves `before` at the last made question.
            if (lists::contains(authored, question.prompt)) continue;
            ++places.at(question.correct_index);
            // Adding 4 keeps the difference from going below zero: from place 3 to place 1 is (1 +
            // 4 - 3) % 4 = 2.
            if (before) ++moves.at((question.correct_index + 4 - *before) % 4);
            before = question.correct_index;
            if (question.prompt.contains("Which line answers it")) {
              // A line offered as the answer to itself would be a choice anyone could rule out.
              EXPECT_FALSE(lists::contains(question.choices, asked_line(question.prompt)))
                  << unit.slug << " " << phase << ": " << question.prompt;
            }
          }
        }
      }
    }
  }
  EXPECT_TRUE(fair(moves)) << testing::PrintToString(moves);
  EXPECT_TRUE(fair(places)) << testing::PrintToString(places);
}

TEST(CuratedLesson, NoAuthoredCheckTellsItsRightAnswerByItsPlace) {
  // The checks written for each unit, in their order: what the made questions are held to.
  for (const auto language : language_ids) {
    // Counted for each language on its own, so that an uneven one cannot hide behind the others.
    std::array<int, 4> moves{};
    std::array<int, 4> places{};
    for (const auto& level : curriculum(language).levels) {
      for (const auto& unit : level.units) {
        std::optional<std::size_t> before;
        for (const auto& check : unit.checks) {
          ++places.at(check.correct_index);
          if (before) ++moves.at((check.correct_index + 4 - *before) % 4);
          before = check.correct_index;
        }
      }
    }
    EXPECT_TRUE(fair(moves)) << language << " " << testing::PrintToString(moves);
    EXPECT_TRUE(fair(places)) << language << " " << testing::PrintToString(places);
  }
}

TEST(CuratedLesson, DistractorsNeverRepeatTheAnswerOrTheirNeighbour) {
  // The "ja" among the distractors equals the answer and is dropped, and "nein" is kept once,
  // though its repeats do not all stand side by side. Three choices remain, with the answer at
  // index 2.
  const auto choices = place("ja", {"nein", "ja", "nein", "nein", "doch"}, 5);
  EXPECT_THAT(choices.texts, ElementsAre("nein", "doch", "ja"));
  EXPECT_EQ(choices.correct_index, 2);
}

TEST(CuratedLesson, TheTextFollowsTheUnitAndThePass) {
  const auto& opening = german("A1").units[0];
  const auto first = build_lesson("german", "A1", opening, 1).markdown;
  EXPECT_THAT(first, HasSubstr(opening.can_do + "\n\n### " + opening.foundations[0].title));
  EXPECT_THAT(first, Not(HasSubstr("counts when")));

  const auto& later = german("A2").units[0];
  const auto fifth = build_lesson("german", "A2", later, 5).markdown;
  EXPECT_THAT(fifth, HasSubstr(later.can_do + "\n\n**Smallest reliable pieces:**\n- "));
  EXPECT_THAT(fifth, HasSubstr("**This pass counts when:** Write at least 12 words"));
  EXPECT_THAT(fifth, testing::EndsWith(curriculum("german").official_sources[2].url + ")"));
}

TEST(QualityGate, NamesWhatIsWrongWithARewrite) {
  const auto curated = build_lesson("german", "A1", german("A1").units[0], 1);
  const auto words = [](int count) {
    return text::join(std::vector<std::string>(count, "Wort"), " ");
  };
  // Each change is made to a new copy of the curated lesson. The pairs mark the limits: 12 words
  // to listen to pass and 11 do not; 449 words of text are too shallow, while 450 get past the
  // length check and fail on the next fault. An empty phrase note is allowed, but a speaker or
  // title made of spaces counts as empty.
  const std::vector<std::pair<std::function<void(StoredLesson&)>, std::string_view>> cases{
      {[](auto& lesson) { lesson.phrases[0].note.clear(); }, "passes"},
      {[&](auto& lesson) { lesson.listen_text = words(12); }, "passes"},
      {[](auto& lesson) { lesson.can_do += " And more."; }, "changed the curated objective"},
      {[&](auto& lesson) { lesson.markdown = words(449); }, "too shallow"},
      {[&](auto& lesson) { lesson.markdown = words(450); }, "removed its first-principles"},
      {[](auto& lesson) { lesson.phrases.pop_back(); }, "lacks phrase or dialogue"},
      {[](auto& lesson) { lesson.dialogue[5].speaker = "  "; }, "empty teaching content"},
      {[&](auto& lesson) { lesson.listen_text = words(11); }, "not actionable"},
      {[](auto& lesson) { lesson.title = " "; }, "no usable title"},
      {[](auto& lesson) { lesson.title.assign(501, 'x'); }, "no usable title"},
  };
  for (const auto& [change, verdict] : cases) {
    auto rewrite = curated;
    change(rewrite);
    EXPECT_THAT(validate_generated_lesson(curated, rewrite).value_or("passes"), HasSubstr(verdict));
  }
}

}  // namespace
}  // namespace reva::language
