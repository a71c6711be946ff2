/*
 * Keeps a class's live configuration in step with its programme, and gives a course without a
 * class a default path. Tutor, pace and goal belong to the programme row and are copied over the
 * class's configuration by `with_program`; focus policy and audio are written to that
 * configuration directly. The setters first call `ensure_default_path`, which takes the usual way
 * through a draft, a recommendation and `accept`. Changing a setting updates the class row alone,
 * so path revisions keep the configuration they were accepted with.
 */
#include "domain/classes/settings.hpp"

#include <limits>

#include "domain/classes/accept.hpp"
#include "domain/classes/tutor.hpp"
#include "domain/enrollment/drafts.hpp"
#include "domain/enrollment/options.hpp"
#include "domain/languages/program.hpp"
#include "domain/languages/view.hpp"
#include "domain/programs/program_row.hpp"
#include "domain/programs/slot_rows.hpp"
#include "domain/sessions/session.hpp"
#include "storage/remembered.hpp"

namespace reva::domain::classes {
namespace {

using enrollment::EnrollmentConfiguration;

// Clamps before narrowing, as a bare cast would wrap. A stored -5 gives 0, not 4294967291, and
// 5000000000 gives 4294967295.
std::uint32_t as_minutes(std::int64_t stored) {
  return static_cast<std::uint32_t>(
      std::clamp<std::int64_t>(stored, 0, std::numeric_limits<std::uint32_t>::max()));
}

/// The tutor, pace and goal come from the programme; the other choices stay.
EnrollmentConfiguration with_program(Connection& db, EnrollmentConfiguration configuration,
                                     const classroom::ProgramRow& program) {
  // Replaces the whole tutor, so a custom command from the earlier configuration does not survive.
  // It is set again only if the programme row has one.
  configuration.tutor = {program.agent, program.model};
  if (!program.custom_agent_bin.empty()) {
    configuration.tutor.custom_agent_bin = program.custom_agent_bin;
  }

  // The whole pace is replaced too; the weekly minutes of the old configuration are gone unless a
  // branch below sets them.
  configuration.pace = {as_minutes(program.session_minutes)};
  if (std::holds_alternative<enrollment::LanguageLevel>(configuration.goal)) {
    // A language keeps its target level and weekly time in its own row, while the programme's
    // learning goal becomes the note of the goal.
    const auto row = language::program_row(db, program.subject_id);
    configuration.goal = enrollment::LanguageLevel{row.target_level, program.learning_goal};
    configuration.pace.weekly_minutes = as_minutes(language::effective_weekly_minutes(db, row));
  } else {
    configuration.goal = enrollment::CourseOutcome{program.learning_goal};
    // Zero or less stands for no weekly target, which is left unset instead of being stored as 0
    // minutes.
    if (program.target_weekly_minutes > 0) {
      configuration.pace.weekly_minutes = as_minutes(program.target_weekly_minutes);
    }
  }
  return configuration;
}

// An update only: the class must exist, which `ensured_configuration` sees to for both setters.
void store_configuration(Connection& db, std::string_view course_id,
                         const EnrollmentConfiguration& configuration, Instant now) {
  db.run("UPDATE classes SET configuration_json = ?2, updated_at = ?3 WHERE course_id = ?1",
         course_id, json::write(configuration), time::rfc3339(now));
}

EnrollmentConfiguration ensured_configuration(Connection& db, std::string_view course_id,
                                              std::string_view today, Instant now) {
  ensure_default_path(db, course_id, today, now);
  auto configuration = current_configuration(db, course_id);
  if (!configuration) throw Refusal("This class has no configuration yet.");
  return std::move(*configuration);
}

}  // namespace

std::optional<EnrollmentConfiguration> current_configuration(Connection& db,
                                                             std::string_view course_id) {
  // `transform` parses only if a class was found; without one the result stays empty.
  return db
      .first<std::string>("SELECT configuration_json FROM classes WHERE course_id = ?1", course_id)
      .transform([](const std::string& stored) {
        return db::remembered<EnrollmentConfiguration>(stored,
                                                       db::from_json<EnrollmentConfiguration>);
      });
}

void sync_configuration(Connection& db, std::string_view course_id, Instant now) {
  const auto stored = current_configuration(db, course_id);
  // A course without a class has nothing to bring up to date, and its programme row is not even
  // read.
  if (!stored) return;

  const auto program = classroom::program_row(db, course_id);
  // The programme's flag alone is not enough: a class whose schedule has no enabled slot is shown
  // as paused.
  const bool active = program.enabled && classroom::has_enabled_schedule(db, course_id);
  db.run(R"sql(
      UPDATE classes SET configuration_json = ?2, status = ?3, updated_at = ?4
      WHERE course_id = ?1)sql",
         course_id, json::write(with_program(db, *stored, program)),
         active ? ClassStatus::Active : ClassStatus::Paused, time::rfc3339(now));
  // Lessons only planned take the tutor as it is now; one being written goes on with its own.
  for (const auto& id : db.all<std::string>(R"sql(
           SELECT s.id FROM study_sessions s JOIN classes c ON c.id = s.class_id
           WHERE c.course_id = ?1 AND s.status = 'planned')sql",
                                            course_id)) {
    // The ids were all read before the first call, so changes to the sessions made here do not
    // disturb the loop. The class's new configuration is already stored at this point.
    sessions::follow_class_tutor(db, id);
  }
}

void take_desk_tutor(Connection& db, Instant now) {
  const auto tutor = desk_tutor(db);
  for (const auto& course : chosen_courses(db)) {
    // The programme row has to change first, since `sync_configuration` copies the tutor from it;
    // the other order would store the old tutor again. An absent command is written as empty text,
    // which `with_program` reads back as absent.
    db.run(
        "UPDATE classroom_programs SET agent = ?2, model = ?3, custom_agent_bin = ?4 "
        "WHERE subject_id = ?1",
        course, tutor.provider, tutor.model, tutor.custom_agent_bin.value_or(""));
    sync_configuration(db, course, now);
  }
}

AcceptedPath ensure_default_path(Connection& db, std::string_view course_id, std::string_view today,
                                 Instant now) {
  // An existing path is returned as it is, without a check for a changed curriculum.
  if (auto path = current_path(db, course_id)) return std::move(*path);
  // An open draft holds choices that the learner has not finished, so no default is put in its
  // place.
  if (enrollment::draft_for_course(db, course_id)) {
    throw Refusal(
        "Finish choosing this class's starting point, or accept its suggested path, before "
        "starting a lesson.");
  }

  const auto offered = enrollment::options(course_id);
  // The course's defaults supply what the programme row does not hold, such as focus policy and
  // audio.
  auto configuration =
      with_program(db, offered.default_configuration, classroom::program_row(db, course_id));
  // Overrides the tutor that `with_program` has just taken from the programme row.
  configuration.tutor = next_lesson_tutor(db, course_id);
  const auto draft =
      enrollment::save_draft(db, {.course = offered.course, .configuration = configuration}, now);
  const auto plan = placement::recommend(db, draft.id, draft.revision);
  // `accept` computes the recommendation again and compares ids, so it must be given the saved
  // draft's own revision and the plan made from it. It opens its own transaction; none is open
  // here.
  return accept(db, {draft.id, draft.revision, plan.id}, today, now);
}

EnrollmentConfiguration set_focus_policy(Connection& db, std::string_view course_id,
                                         enrollment::FocusPolicy policy, std::string_view today,
                                         Instant now) {
  // The stored configuration is read, one field is changed and the whole is written back, so the
  // other choices stay as they were.
  auto configuration = ensured_configuration(db, course_id, today, now);
  configuration.focus_policy = policy;
  store_configuration(db, course_id, configuration, now);
  return configuration;
}

EnrollmentConfiguration set_audio_preference(Connection& db, std::string_view course_id,
                                             const enrollment::AudioPreference& audio,
                                             std::string_view today, Instant now) {
  // Creates the default path first if the course has no class, so this call can be refused for an
  // unfinished draft.
  auto configuration = ensured_configuration(db, course_id, today, now);
  configuration.audio = audio;
  store_configuration(db, course_id, configuration, now);
  return configuration;
}

}  // namespace reva::domain::classes
