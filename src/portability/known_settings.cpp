#include "portability/known_settings.hpp"

#include <algorithm>

#include "agents/configuration.hpp"
#include "agents/runner_id.hpp"
#include "base/lists.hpp"
#include "portability/steering.hpp"

namespace reva::domain::portability {
namespace {

/// What the desk keeps besides the settings that steer it.
constexpr std::string_view desk_settings[] = {
    "escape_phrase",
    "kiosk_level",
    "onboarded",
    "schedule_hour",
    "schedule_minute",
    "schedule_paused",
    "focus_hold",
    "told_desk_stays_in_menu_bar",
    "migration:classroom_language_slots:v1",
};

/// Settings kept for one appointment or lesson each, and the quizzes of an earlier desk, kept as
/// history.
constexpr std::string_view desk_prefixes[] = {
    "alarm_snooze:", "preparation_refused:", "prepared_ahead:", "awaited_lesson:",
    "quiz_round:",   "quiz_result:",         "pending_answers:"};

bool of_a_runner(std::string_view key) {
  return std::ranges::any_of(agents::all_runners(), [&](agents::RunnerId runner) {
    return key == agents::configuration::last_model_key(runner) ||
           key == agents::configuration::setup_key(runner);
  });
}

}  // namespace

bool known_setting(std::string_view key) {
  return lists::contains(steering_settings, key, &SteeringSetting::key) ||
         lists::contains(desk_settings, key) ||
         std::ranges::any_of(desk_prefixes,
                             [&](std::string_view prefix) { return key.starts_with(prefix); }) ||
         of_a_runner(key);
}

}  // namespace reva::domain::portability
