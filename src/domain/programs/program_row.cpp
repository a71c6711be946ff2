/*
 * Reads and maintains the classroom_programs rows, which pair a course's catalogue details with
 * the learner's settings. The lookups turn a missing course or row into the same class_gone error,
 * so callers never handle an empty result. Since program_row does not create anything,
 * ensure_program has to have run for a course first.
 */
#include "domain/programs/program_row.hpp"

#include <utility>

#include "base/text.hpp"
#include "domain/languages/program.hpp"
#include "domain/programs/pace.hpp"
#include "storage/gone.hpp"

namespace reva::classroom {

const catalog::CourseDefinition& subject(std::string_view subject_id) {
  const auto* course = catalog::course(subject_id);
  if (!course) throw db::class_gone();
  return *course;
}

ProgramRow program_row(Connection& db, std::string_view subject_id) {
  auto found = db.first<ProgramRow>(R"sql(
      SELECT subject_id, kind, label, native_label, short_code, enabled, agent, model,
             custom_agent_bin, prompt_profile, prompt_version, session_minutes, learning_goal,
             target_weekly_minutes
      FROM classroom_programs WHERE subject_id = ?1)sql",
                                    subject_id);
  if (!found) throw db::class_gone();
  return std::move(*found);
}

// The insert takes effect only for a course without a row, so the agent, model and binary passed
// later are ignored; the update then runs every time. With no language_programs row, a new
// programme starts switched off, at 30 minutes.
void ensure_program(Connection& db, const catalog::CourseDefinition& course, std::string_view agent,
                    std::string_view model, std::string_view custom_agent_bin) {
  // A language may have been studied before the classroom existed.
  const auto [enabled, minutes] =
      db.first<std::pair<bool, std::int64_t>>(
            "SELECT enabled, session_minutes FROM language_programs WHERE language = ?1", course.id)
          .value_or(std::pair{false, default_session_minutes});
  db.run(R"sql(
      INSERT OR IGNORE INTO classroom_programs
        (subject_id, kind, label, short_code, enabled, agent, model, custom_agent_bin,
         prompt_profile, session_minutes, updated_at)
      VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11))sql",
         course.id, course.kind, course.label, course.short_code, enabled, agent, model,
         custom_agent_bin, course.prompt_profile, minutes, language::now_iso());
  // The insert above leaves out native_label and prompt_version, so a new row depends on this
  // update too.
  db.run(R"sql(
      UPDATE classroom_programs
      SET label = ?2, native_label = ?3, short_code = ?4, prompt_profile = ?5, prompt_version = ?6
      WHERE subject_id = ?1)sql",
         course.id, course.label, course.native_label, course.short_code, course.prompt_profile,
         course.version);
}

std::string profile_version(const ProgramRow& program) {
  return fmt::format("{}.{}", program.prompt_profile, program.prompt_version);
}

// A goal of nothing but spaces counts as none and leaves the contract unchanged.
std::string contract_with_goal(const ProgramRow& program, std::string_view contract) {
  const auto goal = text::trim(program.learning_goal);
  if (goal.empty()) return std::string{contract};
  return fmt::format("LEARNER GOAL FOR THIS CLASS: {}\n\n{}", goal, contract);
}

}  // namespace reva::classroom
