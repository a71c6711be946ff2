/*
 * Checks an enrollment choice against its course and throws a Refusal at the first rule that
 * fails; a choice that passes returns without a result. The checks run in the order goal, manual
 * entry, pace, tutor. Goal and level rules read the course definition looked up by ID, while the
 * manual entry is compared with the options offered.
 */
#include "domain/enrollment/validation.hpp"

#include <set>

#include "agents/runner_id.hpp"
#include "base/lists.hpp"
#include "base/text.hpp"
#include "domain/programs/pace.hpp"

namespace reva::domain::enrollment {
namespace {

constexpr std::size_t max_note_bytes = 4000;
constexpr std::size_t max_command_bytes = 4096;

// Only a manual entry names a starting level to compare with the target. Start and target may be
// the same stage.
void check_levels(const catalog::CourseDefinition& course, const EnrollmentConfiguration& chosen) {
  const std::size_t target = last_stage_index(course, chosen.goal);
  const auto* manual = std::get_if<ManualEntry>(&chosen.entry);
  if (!manual) return;
  const auto start = stage_index(course, manual->entry_point);
  if (!start) throw Refusal("unknown starting level");
  if (*start > target) throw Refusal("the target level must include the chosen starting level");
}

void check_goal(const catalog::CourseDefinition& course, const EnrollmentConfiguration& chosen) {
  const bool is_language = course.kind == catalog::SubjectKind::Language;
  // Refuses both mismatches: a language course without a level goal, and a level goal on another
  // kind of course. Past this point, is_language also means that the goal holds a LanguageLevel.
  if (std::holds_alternative<LanguageLevel>(chosen.goal) != is_language) {
    throw Refusal("goal does not match the selected course");
  }
  if (is_language) check_levels(course, chosen);
  // The limit is in bytes, so 4000 two-byte characters count as 8000 and are refused.
  if (note_of(chosen.goal).size() > max_note_bytes) throw Refusal("goal note is too long");
}

void check_manual_entry(const ManualEntry& entry, const EnrollmentOptions& offered) {
  if (!lists::contains(offered.entry_points, entry.entry_point, &EntryPointOption::id)) {
    throw Refusal("unknown course starting point");
  }
  std::set<std::string_view> seen;
  for (const auto& id : entry.familiar_competencies) {
    // A repeated ID fails to insert and is refused like an unknown one.
    if (!seen.insert(id).second ||
        !lists::contains(offered.familiarity_options, id, &FamiliarityOption::id)) {
      throw Refusal("familiarity must reference distinct competencies in this course");
    }
  }
}

void check_pace(const StudyPace& pace) {
  const std::uint32_t session = pace.session_minutes;
  // Without a weekly figure the week is taken as one session, so 45 minutes give a week of 45. A
  // stated week of 30 with that session is refused because it cannot hold it.
  const std::uint32_t week = pace.weekly_minutes.value_or(session);
  if (!classroom::valid_session_minutes(session) || week < session ||
      !classroom::valid_weekly_minutes(week)) {
    throw Refusal("choose sessions of {}–{} minutes and a weekly pace that can contain a session",
                  classroom::min_session_minutes, classroom::max_session_minutes);
  }
}

void check_tutor(const TutorPreference& tutor) {
  const auto runner = agents::parse_runner(tutor.provider);
  if (!runner || !agents::valid_model(tutor.model)) {
    throw Refusal("choose a supported provider and a nonempty provider-specific model ID");
  }
  const std::string command = tutor.custom_agent_bin.value_or("");
  // Length and NUL are checked for each provider, but a blank command is refused only for the
  // custom CLI. A NUL would cut the path short wherever it is read as a C string.
  if (command.size() > max_command_bytes || command.contains('\0') ||
      (runner == agents::RunnerId::CustomCli && text::is_blank(command))) {
    throw Refusal("the custom provider needs a valid executable path");
  }
}

}  // namespace

void validate_configuration(const EnrollmentConfiguration& chosen,
                            const EnrollmentOptions& offered) {
  check_goal(known_course(offered.course.course_id), chosen);
  if (const auto* manual = std::get_if<ManualEntry>(&chosen.entry)) {
    check_manual_entry(*manual, offered);
  }
  check_pace(chosen.pace);
  check_tutor(chosen.tutor);
}

}  // namespace reva::domain::enrollment
