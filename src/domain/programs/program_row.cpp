#include "domain/programs/program_row.hpp"

#include "base/text.hpp"

namespace reva::classroom {

const catalog::CourseDefinition& subject(std::string_view subject_id) {
  const auto* course = catalog::course(subject_id);
  if (!course) throw Refusal("unknown classroom subject: {}", subject_id);
  return *course;
}

ProgramRow program_row(Connection& db, std::string_view subject_id) {
  return db.one<ProgramRow>(R"sql(
      SELECT subject_id, kind, label, native_label, short_code, enabled, agent, model,
             custom_agent_bin, prompt_profile, prompt_version, session_minutes, learning_goal,
             target_weekly_minutes
      FROM classroom_programs WHERE subject_id = ?1)sql",
                            subject_id);
}

std::string profile_version(const ProgramRow& program) {
  return fmt::format("{}.{}", program.prompt_profile, program.prompt_version);
}

std::string contract_with_goal(const ProgramRow& program, std::string_view contract) {
  const auto goal = text::trim(program.learning_goal);
  if (goal.empty()) return std::string{contract};
  return fmt::format("LEARNER GOAL FOR THIS CLASS: {}\n\n{}", goal, contract);
}

}  // namespace reva::classroom
