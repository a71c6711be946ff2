/*
 * Applies the learner's settings for one course to its classroom programme and, for a language, to
 * its language programme as well. The main path checks the input against the stored state, writes
 * the row, passes language settings on, lets the study times settle the session length and finally
 * synchronises the class, all in one transaction. The planner enters at the language step to
 * change a weekly target.
 */
#include "classroom/program_settings.hpp"

#include "agents/cli/custom.hpp"
#include "agents/process.hpp"
#include "agents/runner_id.hpp"
#include "base/text.hpp"
#include "domain/classes/settings.hpp"
#include "domain/languages/program.hpp"
#include "domain/languages/settings.hpp"
#include "domain/languages/view.hpp"
#include "domain/programs/conflicts.hpp"
#include "domain/programs/lesson_history.hpp"
#include "domain/programs/slot_rows.hpp"

namespace reva::classroom {
namespace {

void check_tutor(const ConfigureClassroomInput& input) {
  if (!agents::parse_runner(input.agent) || !agents::valid_model(input.model)) {
    throw Refusal("class agent or model is invalid");
  }
  if (input.agent != "custom") return;
  const auto command = text::trim(input.custom_agent_bin);
  // Must come before the words are split: `front()` on an empty list is undefined.
  if (command.empty()) throw Refusal("custom class agent needs a binary command");
  // Only the command's first word is tested, so `tutor --fast` looks up `tutor`.
  const std::string program = agents::command_words(command).front();
  if (const auto why = agents::adapters::unstartable(program)) {
    throw Refusal("custom class agent binary not found: {}", why->detail());
  }
}

// `language_sessions` keeps the subject's id in its `language` column, so one parameter serves
// both tables.
bool lesson_in_progress(Connection& db, std::string_view subject_id) {
  return has_open_session(db, subject_id) || db.exists(R"sql(
      SELECT 1 FROM classroom_sessions WHERE subject_id = ?1 AND status = 'in_progress'
      UNION ALL
      SELECT 1 FROM language_sessions WHERE language = ?1 AND status = 'in_progress')sql",
                                                       subject_id);
}

void check_settings(Connection& db, const ConfigureClassroomInput& input) {
  if (input.enabled && !has_enabled_schedule(db, input.subject_id)) {
    throw Refusal("Add a study time in this class's Schedule tab before activating it.");
  }
  check_tutor(input);
  if (!valid_session_minutes(input.session_minutes)) {
    throw Refusal("class session length must be between {} and {} minutes", min_session_minutes,
                  max_session_minutes);
  }
  if (!input.enabled && lesson_in_progress(db, input.subject_id)) {
    throw Refusal("finish the active class session before disabling it");
  }
  const ProgramRow current = program_row(db, input.subject_id);
  // New conflicts are looked for when the class is switched on or its sessions grow: going from 45
  // to 60 minutes is checked, going from 60 to 45 in an enabled class is not.
  if (input.enabled && (!current.enabled || input.session_minutes > current.session_minutes)) {
    refuse_conflicts(activation_conflicts(db, input.subject_id, input.session_minutes));
  }
  // Presence is what counts for the optional values, so even a `weekly_minutes` of 0 is refused
  // here.
  if (current.kind == catalog::SubjectKind::Engineering &&
      (input.start_level || input.target_level || input.weekly_minutes)) {
    throw Refusal("language-only settings cannot be applied to an engineering subject");
  }
}

}  // namespace

void configure_program(Connection& db, const ConfigureClassroomInput& input, std::string_view today,
                       Instant now) {
  const auto& course = subject(input.subject_id);

  Transaction write{db};
  // Checked inside the transaction and ahead of the first write, so that a refusal leaves the
  // programme as it was.
  check_settings(db, input);
  db.run(R"sql(
      UPDATE classroom_programs
      SET enabled = ?2, agent = ?3, model = ?4, custom_agent_bin = ?5, session_minutes = ?6,
          updated_at = ?7
      WHERE subject_id = ?1)sql",
         course.id, input.enabled, input.agent, input.model, text::trim(input.custom_agent_bin),
         input.session_minutes, language::now_iso());
  if (course.kind == catalog::SubjectKind::Language) configure_language(db, input, today);
  // Has to follow both writes of `input.session_minutes`, because the length of the study times
  // overrides it; run earlier, its result would be overwritten by the input.
  follow_schedule_length(db, course.id);
  domain::classes::sync_configuration(db, course.id, now);
  write.commit();
}

void configure_language(Connection& db, const ConfigureClassroomInput& input,
                        std::string_view today) {
  // The language programme is written with a full set of values, so those not given are filled
  // from its current view. If only a `weekly_minutes` of 180 is given, both levels are written
  // back as they were.
  const auto current = language::program_view(db, input.subject_id, today);
  language::configure_program(
      db,
      {.language = input.subject_id,
       .start_level = input.start_level.value_or(current.start_level),
       .target_level = input.target_level.value_or(current.target_level),
       .weekly_minutes = input.weekly_minutes.value_or(current.weekly_minutes),
       .session_minutes = input.session_minutes,
       .enabled = input.enabled},
      today);
}

// The version is worked out from the same row as the runner and model, so they all describe one
// state of the programme.
generator::GenerationProfile generation_profile(const ProgramRow& program) {
  return {.subject_id = program.subject_id,
          .runner = program.agent,
          .model = program.model,
          .custom_bin = program.custom_agent_bin,
          .profile_version = profile_version(program)};
}

}  // namespace reva::classroom
