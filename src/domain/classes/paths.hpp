#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/enrollment/configuration.hpp"
#include "domain/placement/recommendation.hpp"

/// A class is the learner's enrolment in one course. Its route is a series of numbered path
/// revisions that never change, so every lesson can name the one it was planned against.
namespace reva::domain::classes {

enum class ClassStatus { Active, Paused, Completed };
BOOST_DESCRIBE_ENUM(ClassStatus, Active, Paused, Completed)

struct PathReference {
  std::string class_id;
  std::string path_revision_id;
  std::string course_snapshot_fingerprint;

  bool operator==(const PathReference&) const = default;
};
BOOST_DESCRIBE_STRUCT(PathReference, (), (class_id, path_revision_id, course_snapshot_fingerprint))

struct PathSummary {
  std::string class_id;
  std::string path_revision_id;
  std::uint32_t revision = 0;
  std::string entry_point;
  std::string entry_label;
  placement::Route route{};
  /// Counted as the curriculum counts them: `placement::set_aside` and `due_refreshers`.
  std::size_t set_aside = 0;
  std::size_t refreshers = 0;
};
BOOST_DESCRIBE_STRUCT(PathSummary, (),
                      (class_id, path_revision_id, revision, entry_point, entry_label, route,
                       set_aside, refreshers))

struct AcceptedPath {
  PathReference reference;
  std::uint32_t revision = 0;
  /// As it was at acceptance. The class's live one is `current_configuration`.
  enrollment::EnrollmentConfiguration configuration;
  placement::Recommendation recommendation;
  std::string accepted_at;

  PathSummary summary() const;
  static AcceptedPath from_row(const db::Row& row);
};
BOOST_DESCRIBE_STRUCT(AcceptedPath, (),
                      (reference, revision, configuration, recommendation, accepted_at))

/// The revision must exist.
AcceptedPath read_path(Connection& db, std::string_view path_revision_id);
/// Nothing when the course has no class.
std::optional<AcceptedPath> current_path(Connection& db, std::string_view course_id);
std::optional<AcceptedPath> revision_by_number(Connection& db, std::string_view class_id,
                                               std::uint32_t revision);
/// Every revision of the class, oldest first.
std::vector<AcceptedPath> path_history(Connection& db, std::string_view class_id);

/// Whether the course's material has changed since the path was accepted.
bool is_stale(const AcceptedPath& path);

/// Adds the revision's row. The caller points the class at it, in the same transaction.
void store_revision(Connection& db, const AcceptedPath& path);

}  // namespace reva::domain::classes
