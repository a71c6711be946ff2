/*
 * Stores path revisions, reads them back and compares them with the course as it is now. The
 * readers share one SELECT and one row conversion, and differ only in their condition. The class
 * row holds the id of its active revision, so finding the current path takes two steps: from the
 * course to that id, then to the revision.
 */
#include "domain/classes/paths.hpp"

#include "storage/remembered.hpp"

namespace reva::domain::classes {
namespace {

// The condition becomes part of the SQL text, so callers pass fixed text and bind their values as
// parameters. The ascending order matters beyond display: `earlier_acceptance` and
// `pending_bridge` take the first match as the oldest.
std::string select_paths(std::string_view condition) {
  return fmt::format(R"sql(
      SELECT class_id, id, course_snapshot_fingerprint, revision, entry_profile_json, plan_json,
             accepted_at
      FROM path_revisions WHERE {} ORDER BY revision)sql",
                     condition);
}

}  // namespace

AcceptedPath AcceptedPath::from_row(const db::Row& row) {
  AcceptedPath path;
  std::string configuration;
  std::string plan;
  // Reads by position, so the order must follow the columns of `select_paths`. Most targets are
  // strings, and a swapped pair would compile.
  row.read(path.reference.class_id, path.reference.path_revision_id,
           path.reference.course_snapshot_fingerprint, path.revision, configuration, plan,
           path.accepted_at);
  path.configuration = db::remembered<enrollment::EnrollmentConfiguration>(
      configuration, db::from_json<enrollment::EnrollmentConfiguration>);
  path.recommendation =
      db::remembered<placement::Recommendation>(plan, db::from_json<placement::Recommendation>);
  return path;
}

// The two counts are worked out from the plan at each call, so they follow the plan that this
// revision holds.
PathSummary AcceptedPath::summary() const {
  return {.class_id = reference.class_id,
          .path_revision_id = reference.path_revision_id,
          .revision = revision,
          .entry_point = recommendation.entry_point,
          .entry_label = recommendation.entry_label,
          .route = recommendation.route,
          .set_aside = placement::set_aside(recommendation),
          .refreshers = placement::due_refreshers(recommendation)};
}

AcceptedPath read_path(Connection& db, std::string_view path_revision_id) {
  return db.one<AcceptedPath>(select_paths("id = ?1"), path_revision_id);
}

std::optional<AcceptedPath> current_path(Connection& db, std::string_view course_id) {
  const auto id = db.first<std::string>(
      "SELECT active_path_revision_id FROM classes WHERE course_id = ?1", course_id);
  if (!id) return std::nullopt;
  // The active id must lead to a stored row, which is why a new revision and the change of the
  // class's pointer share a transaction.
  return read_path(db, *id);
}

std::optional<AcceptedPath> revision_by_number(Connection& db, std::string_view class_id,
                                               std::uint32_t revision) {
  return db.first<AcceptedPath>(select_paths("class_id = ?1 AND revision = ?2"), class_id,
                                revision);
}

std::vector<AcceptedPath> path_history(Connection& db, std::string_view class_id) {
  return db.all<AcceptedPath>(select_paths("class_id = ?1"), class_id);
}

// Fingerprints are compared, not dates: a course that is changed and then returns to the same
// fingerprint is no longer stale.
bool is_stale(const AcceptedPath& path) {
  const auto current = enrollment::course_snapshot(path.recommendation.course.course_id);
  return current->reference.fingerprint != path.reference.course_snapshot_fingerprint;
}

// A plain insert without a conflict clause, so an existing revision is not overwritten here.
void store_revision(Connection& db, const AcceptedPath& path) {
  db.run(R"sql(
      INSERT INTO path_revisions(id, class_id, revision, course_snapshot_fingerprint,
                                 entry_profile_json, plan_json, accepted_at)
      VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7))sql",
         path.reference.path_revision_id, path.reference.class_id, path.revision,
         path.reference.course_snapshot_fingerprint, json::write(path.configuration),
         json::write(path.recommendation), path.accepted_at);
}

}  // namespace reva::domain::classes
