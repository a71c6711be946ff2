/*
 * Decides how basic a lesson should be and assembles the text that tells its writer about the
 * class. The level depends on the topic's phase and on how the learner entered the course, both
 * taken from the accepted path. The contract then joins goal, teaching instructions and path, with
 * a separate passage for beginners.
 */
#include "subjects/engineering/contract.hpp"

#include "generation/prompts.hpp"

namespace reva::subjects::engineering {
namespace {

namespace enrollment = domain::enrollment;
using domain::classes::AcceptedPath;

// A learner who chose the entry point by hand must have picked the first one and named no familiar
// competency. After a diagnostic, the foundations route is enough, or else the first entry point
// with no criteria listed. Any other kind of entry counts as starting from nothing.
bool starts_from_nothing(const AcceptedPath& path, std::string_view first_entry_point) {
  const auto& entry = path.configuration.entry;
  if (const auto* manual = std::get_if<enrollment::ManualEntry>(&entry)) {
    return manual->entry_point == first_entry_point && manual->familiar_competencies.empty();
  }
  if (std::holds_alternative<enrollment::DiagnosticEntry>(entry)) {
    const auto& advice = path.recommendation;
    return advice.route == domain::placement::Route::Foundations ||
           (advice.entry_point == first_entry_point && advice.criteria.empty());
  }
  return true;
}

}  // namespace

std::string_view lesson_level(const AcceptedPath& path, std::string_view phase,
                              std::string_view first_entry_point) {
  // Both conditions are needed: the same learner gets the standard level once the topic's phase is
  // no longer foundations.
  const bool beginner = phase == "foundations" && starts_from_nothing(path, first_entry_point);
  return beginner ? beginner_level : classroom::standard_level();
}

std::string lesson_contract(const classroom::ProgramRow& program, const AcceptedPath& path) {
  const auto& advice = path.recommendation;
  return classroom::contract_with_goal(program, classroom::subject(program.subject_id).prompt) +
         "\n" +
         generator::prompt("engineering/accepted-path",
                           {{"entry_label", advice.entry_label},
                            {"route", enums::name(advice.route)},
                            {"revision", std::to_string(path.revision)},
                            {"explanation", advice.explanation},
                            {"required_outcome", advice.required_outcome},
                            {"refreshers", json::write(advice.refreshers)}});
}

std::string beginner_contract(std::int64_t exercise_minutes) {
  // The line breaks at both ends let the passage be joined directly to the text around it.
  return "\n" +
         generator::prompt("engineering/beginner",
                           {{"minutes", std::to_string(exercise_minutes)}}) +
         "\n";
}

}  // namespace reva::subjects::engineering
