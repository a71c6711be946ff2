/*
 * Turns a reviewed draft and its recommendation into the next stored path of a class. `accept`
 * answers an already accepted draft from the class's history; otherwise it computes the
 * recommendation again, compares its id with the one the request names, and builds one
 * `AcceptedPath` from it. That single value feeds the programme rows, the class row, the revision
 * row and the draft, so they agree on ids and on the time of acceptance. The commit comes last,
 * and a refusal at an earlier step leaves without reaching it.
 */
#include "domain/classes/accept.hpp"

#include "agents/error.hpp"
#include "agents/process.hpp"
#include "agents/runner_id.hpp"
#include "base/crypto.hpp"
#include "domain/enrollment/drafts.hpp"
#include "domain/languages/program.hpp"
#include "domain/programs/conflicts.hpp"
#include "domain/programs/slot_rows.hpp"

namespace reva::domain::classes {
namespace {

using enrollment::EnrollmentDraft;

/// Later changes of a path keep its recommendation's id, so the acceptance made the first match.
AcceptedPath earlier_acceptance(Connection& db, const EnrollmentDraft& draft,
                                const AcceptPath& input) {
  // The history is in ascending revision order. If revisions 1, 2 and 3 share the recommendation's
  // id, because 2 and 3 came from `revise`, revision 1 is returned. The draft's class id is
  // present here because `mark_accepted` sets it together with the status.
  for (auto& path : path_history(db, draft.accepted_class_id.value())) {
    if (path.recommendation.id == input.recommendation_id &&
        path.recommendation.draft_revision == input.expected_revision) {
      return std::move(path);
    }
  }
  throw Refusal("This draft was accepted with a different recommendation.");
}

// Runs before anything about the path is written, so an unusable tutor cannot end up in a
// programme row.
void check_tutor(const enrollment::TutorPreference& tutor) {
  if (!agents::valid_model(tutor.model)) {
    throw Refusal("Choose a valid model ID before accepting the path.");
  }
  // Only a custom CLI brings a command line of its own to check.
  if (agents::parse_runner(tutor.provider) != agents::RunnerId::CustomCli) return;
  try {
    // Called for its exception alone; the words are dropped. An absent command is parsed as empty
    // text, and the parser's message becomes the text of the refusal.
    agents::command_words(tutor.custom_agent_bin.value_or(""));
  } catch (const GenError& unusable) {
    throw Refusal(unusable.what());
  }
}

AcceptedPath next_path(Connection& db, const EnrollmentDraft& draft, placement::Recommendation plan,
                       Instant now) {
  const auto current = current_path(db, draft.course.course_id);
  // A course that has a class keeps that class's id, since the upsert in `store_class` never
  // changes the id of an existing row. A class at revision 3 gets revision 4 under the same id; a
  // course without one gets a new id and revision 1.
  return {.reference = {current ? current->reference.class_id : crypto::identifier("class"),
                        crypto::identifier("path"), draft.course.fingerprint},
          .revision = current ? current->revision + 1 : 1,
          .configuration = draft.configuration,
          .recommendation = std::move(plan),
          .accepted_at = time::rfc3339(now)};
}

/// A class whose study times collide with another's is still accepted, but paused.
bool can_activate(Connection& db, std::string_view course_id, const enrollment::StudyPace& pace) {
  // Both conditions count: a course with no enabled schedule is paused as well, even when nothing
  // collides.
  return classroom::has_enabled_schedule(db, course_id) &&
         classroom::activation_conflicts(db, course_id, pace.session_minutes).empty();
}

void update_program(Connection& db, std::string_view course_id, const AcceptedPath& path,
                    bool enabled) {
  const auto& chosen = path.configuration;
  // This only updates, so the course's row must exist beforehand. A null weekly target keeps the
  // stored one through COALESCE, while the other columns are overwritten.
  const auto changed =
      db.run(R"sql(
      UPDATE classroom_programs
      SET enabled = ?2, agent = ?3, model = ?4, custom_agent_bin = ?5, session_minutes = ?6,
          learning_goal = ?7, target_weekly_minutes = COALESCE(?8, target_weekly_minutes),
          updated_at = ?9
      WHERE subject_id = ?1)sql",
             course_id, enabled, chosen.tutor.provider, chosen.tutor.model,
             chosen.tutor.custom_agent_bin.value_or(""), chosen.pace.session_minutes,
             enrollment::note_of(chosen.goal), chosen.pace.weekly_minutes, path.accepted_at);
  if (changed != 1) throw Refusal("Classroom data is not initialized. Restart the app and retry.");
}

void update_language_program(Connection& db, std::string_view course_id, const AcceptedPath& path,
                             bool enabled, std::string_view today) {
  // `std::get` throws for another kind of goal, so the caller tests for `LanguageLevel` first.
  const auto& goal = std::get<enrollment::LanguageLevel>(path.configuration.goal);
  const auto& pace = path.configuration.pace;
  const auto& level = path.recommendation.entry_point;
  const auto changed = db.run(R"sql(
      UPDATE language_programs
      SET enabled = ?2, current_level = ?3, target_level = ?4, session_minutes = ?5,
          weekly_minutes = COALESCE(?6, weekly_minutes), updated_at = ?7
      WHERE language = ?1)sql",
                              course_id, enabled, level, goal.target_level, pace.session_minutes,
                              pace.weekly_minutes, path.accepted_at);
  if (changed != 1) throw Refusal("Language data is not initialized. Restart the app and retry.");

  // Progress is measured from where the first lesson began.
  if (language::study_has_begun(db, course_id)) return;
  // Until study begins, each acceptance moves the start. Accepting at one level and then at a
  // higher one before the first lesson leaves the higher level as the start.
  db.run("UPDATE language_programs SET start_level = ?2, start_date = ?3 WHERE language = ?1",
         course_id, level, today);
}

void store_class(Connection& db, std::string_view course_id, const AcceptedPath& path,
                 ClassStatus status) {
  // The names bind by position to the members of `PathReference`. All three are strings, so a
  // changed member order would still compile and would store the values in the wrong columns.
  const auto& [class_id, path_id, fingerprint] = path.reference;
  db.run(R"sql(
      INSERT INTO classes(id, course_id, course_snapshot_fingerprint, status, configuration_json,
                          active_path_revision_id, created_at, updated_at)
      VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7)
      ON CONFLICT(course_id) DO UPDATE SET
        course_snapshot_fingerprint = ?3, status = ?4, configuration_json = ?5,
        active_path_revision_id = ?6, updated_at = ?7)sql",
         class_id, course_id, fingerprint, status, json::write(path.configuration), path_id,
         path.accepted_at);
  // A later acceptance for the same course meets the existing link and leaves it as it is, with
  // its first import time.
  db.run(R"sql(
      INSERT OR IGNORE INTO legacy_crosswalk(legacy_table, legacy_key, entity_kind, entity_id,
                                             imported_at)
      VALUES ('classroom_programs', ?1, 'class', ?2, ?3))sql",
         course_id, class_id, path.accepted_at);
}

// Status and class id are written together because `earlier_acceptance` needs the id as soon as
// the status says accepted.
void mark_accepted(Connection& db, const EnrollmentDraft& draft, const AcceptedPath& path) {
  db.run(R"sql(
      UPDATE enrollment_drafts SET status = 'accepted', accepted_class_id = ?2, updated_at = ?3
      WHERE id = ?1)sql",
         draft.id, path.reference.class_id, path.accepted_at);
}

}  // namespace

AcceptedPath accept(Connection& db, const AcceptPath& input, std::string_view today, Instant now) {
  // Opened before the draft is read, so that the checks and the writes belong to one transaction.
  Transaction write{db};
  const EnrollmentDraft draft = enrollment::existing_draft(db, input.draft_id);
  // Has to precede the new recommendation: a repeated request is answered with the stored path,
  // not with another revision.
  if (draft.status == enrollment::DraftStatus::Accepted)
    return earlier_acceptance(db, draft, input);

  auto plan = placement::recommend_in_transaction(db, draft.id, input.expected_revision);
  if (plan.id != input.recommendation_id) {
    throw Refusal("The recommendation changed. Review the current path before accepting it.");
  }
  check_tutor(draft.configuration.tutor);

  const std::string& course_id = draft.course.course_id;
  AcceptedPath path = next_path(db, draft, std::move(plan), now);
  // Worked out once and used for both the programme's flag and the class's status, so the two
  // cannot disagree.
  const bool enabled = can_activate(db, course_id, draft.configuration.pace);
  update_program(db, course_id, path, enabled);
  if (std::holds_alternative<enrollment::LanguageLevel>(draft.configuration.goal)) {
    update_language_program(db, course_id, path, enabled, today);
  }
  classroom::follow_schedule_length(db, course_id);

  store_class(db, course_id, path, enabled ? ClassStatus::Active : ClassStatus::Paused);
  store_revision(db, path);
  mark_accepted(db, draft, path);
  write.commit();
  return path;
}

}  // namespace reva::domain::classes
