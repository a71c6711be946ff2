/*
 * Works out how long a lesson should be from its planned minutes, and states the figures for the
 * writer. One percentage, set in `for_minutes`, scales all the word limits, so the prompt and the
 * checks that use the same budget agree.
 */
#include "generation/lesson/budget.hpp"

#include <algorithm>

#include "generation/lesson/shape.hpp"
#include "generation/prompts.hpp"

namespace reva::generator {

using lesson_shape::max_lesson_minutes;
using lesson_shape::min_lesson_minutes;
using lesson_shape::SessionPlan;

LessonBudget LessonBudget::for_minutes(std::int64_t planned_minutes) {
  // Keeps the planned figure, raised to at least 1; `session_minutes` does the clamping whenever
  // it is asked.
  LessonBudget budget{.minutes = std::max<std::int64_t>(planned_minutes, 1)};
  // Twice the time buys half as many words again; the rest goes to practice.
  const auto extra_minutes = budget.session_minutes() - min_lesson_minutes;
  // The clamp keeps the extra minutes from going negative, so the unsigned cast holds. For 45
  // minutes, 15 * 50 / 30 adds 25, and the floor of 1200 words becomes 1500.
  budget.scale_percent += static_cast<std::uint64_t>(extra_minutes * 50 / min_lesson_minutes);
  return budget;
}

std::int64_t LessonBudget::session_minutes() const {
  return std::clamp(minutes, min_lesson_minutes, max_lesson_minutes);
}

std::int64_t LessonBudget::reading_minutes() const {
  return SessionPlan::for_minutes(minutes).learn_minutes;
}

std::string LessonBudget::prompt_line() const {
  using std::to_string;
  const auto plan = SessionPlan::for_minutes(minutes);
  return prompt("lesson/budget", {{"MINUTES", to_string(session_minutes())},
                                  {"READING", to_string(plan.learn_minutes)},
                                  {"PRACTICE", to_string(plan.practice_minutes)},
                                  {"CHECK", to_string(plan.check_minutes)},
                                  {"LOW", to_string(word_target_low())},
                                  {"HIGH", to_string(word_target_high())},
                                  {"FLOOR", to_string(word_floor())},
                                  {"CEILING", to_string(word_ceiling())},
                                  {"SCALE", to_string(scale_percent)}});
}

}  // namespace reva::generator
