/*
 * Exposes enrolling in a course as commands: the options on offer, the saved draft, the placement
 * check and the recommended path. Apart from the options, each handler passes straight through to
 * the domain and holds the database lock for that one call. A draft is found by its course; the
 * placement commands then name it by draft id, and add a round id for work within a round.
 * Expected revisions are handed on unchanged, and the domain does the comparing.
 */
#include "agents/selection.hpp"
#include "base/text.hpp"
#include "commands/areas.hpp"
#include "domain/classes/settings.hpp"
#include "domain/enrollment/drafts.hpp"
#include "domain/enrollment/options.hpp"
#include "domain/placement/check.hpp"
#include "shell/state.hpp"

namespace reva::commands {
namespace {

using namespace domain;
using placement::DiagnosticView;

/// A first enrolment starts from the desk's own tutor, and a later one from the class as it is.
enrollment::EnrollmentOptions get_enrollment_options(AppState& state,
                                                     const std::string& course_id) {
  auto options = enrollment::options(course_id);
  auto& offered = options.default_configuration;
  // The lock lasts only while this condition's value is computed, so the else branch reads the
  // tutor selection without holding the database.
  if (auto existing = classes::current_configuration(state.db.lock(), course_id)) {
    // Replaces the whole default configuration, so nothing of the general defaults is mixed into a
    // class that already has settings.
    offered = std::move(*existing);
  } else {
    // Here the other defaults stay and only the tutor is replaced.
    const agents::Choice tutor = state.selection.current();
    offered.tutor = {tutor.agent, tutor.model};
    // A blank path counts as no custom program, so the field is left unset instead of holding an
    // empty string.
    if (!text::is_blank(tutor.custom_bin)) offered.tutor.custom_agent_bin = tutor.custom_bin;
  }
  return options;
}

// Empty when the domain has no draft for the course; json turns that into a reply and not an
// error.
std::optional<enrollment::EnrollmentDraft> get_enrollment_draft(AppState& state,
                                                                const std::string& course_id) {
  return enrollment::draft_for_course(state.db.lock(), course_id);
}

enrollment::EnrollmentDraft save_enrollment_draft(AppState& state,
                                                  const enrollment::SaveEnrollmentDraft& input) {
  return enrollment::save_draft(state.db.lock(), input, time::now());
}

std::optional<DiagnosticView> get_placement_check(AppState& state, const std::string& draft_id) {
  return placement::get(state.db.lock(), draft_id);
}

// The restart flag and the revision go to the domain together, so the decision to discard or
// resume is made there under one lock.
DiagnosticView start_placement_check(AppState& state, const std::string& draft_id,
                                     std::uint32_t expected_revision, bool restart) {
  return placement::start(state.db.lock(), draft_id, expected_revision, restart, time::now());
}

// Stores the response to a single question and answers with a bare number, not with the whole view
// that the other placement writes return.
std::uint32_t save_placement_response(AppState& state, const std::string& draft_id,
                                      const std::string& round_id, std::uint32_t expected_revision,
                                      const std::string& question_id,
                                      const assessments::Response& response) {
  return placement::save_response(state.db.lock(), draft_id, round_id, expected_revision,
                                  question_id, response, time::now());
}

DiagnosticView submit_placement_round(AppState& state, const std::string& draft_id,
                                      const std::string& round_id,
                                      std::uint32_t expected_revision) {
  return placement::submit(state.db.lock(), draft_id, round_id, expected_revision, time::now());
}

DiagnosticView continue_placement_check(AppState& state, const std::string& draft_id,
                                        const std::string& round_id) {
  return placement::follow_up(state.db.lock(), draft_id, round_id, time::now());
}

DiagnosticView finish_placement_check(AppState& state, const std::string& draft_id,
                                      const std::string& round_id) {
  return placement::finish(state.db.lock(), draft_id, round_id, time::now());
}

// Takes the revision but no current time, unlike the calls that save or advance the check.
placement::Recommendation get_path_recommendation(AppState& state, const std::string& draft_id,
                                                  std::uint32_t expected_revision) {
  return placement::recommend(state.db.lock(), draft_id, expected_revision);
}

}  // namespace

// The keys follow the parameter order of each handler. For save_placement_response the revision
// comes third, before the question; "draftId" and "roundId" are both strings, so the compiler
// would not notice if they changed places.
void add_enrolment(Table& table) {
  table.sync("get_enrollment_options", get_enrollment_options, {"courseId"});
  table.sync("get_enrollment_draft", get_enrollment_draft, {"courseId"});
  table.sync("save_enrollment_draft", save_enrollment_draft, {"input"});
  table.sync("get_placement_check", get_placement_check, {"draftId"});
  table.sync("start_placement_check", start_placement_check,
             {"draftId", "expectedRevision", "restart"});
  table.sync("save_placement_response", save_placement_response,
             {"draftId", "roundId", "expectedRevision", "questionId", "response"});
  table.sync("submit_placement_round", submit_placement_round,
             {"draftId", "roundId", "expectedRevision"});
  table.sync("continue_placement_check", continue_placement_check, {"draftId", "roundId"});
  table.sync("finish_placement_check", finish_placement_check, {"draftId", "roundId"});
  table.sync("get_path_recommendation", get_path_recommendation, {"draftId", "expectedRevision"});
}

}  // namespace reva::commands
