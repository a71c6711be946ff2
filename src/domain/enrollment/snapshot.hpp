#pragma once

#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "base/time.hpp"
#include "catalog/course.hpp"
#include "storage/sqlite.hpp"

namespace reva::domain::enrollment {

/// Names one snapshot of a course.
struct CourseReference {
  std::string course_id;
  std::string version;
  std::string fingerprint;

  bool operator==(const CourseReference&) const = default;
};
BOOST_DESCRIBE_STRUCT(CourseReference, (), (course_id, version, fingerprint))

/// What routes are planned by, out of one entry of a curriculum.
struct SnapshotTopic {
  std::string slug;
  std::string title;
  std::optional<std::string> phase;
  std::vector<std::string> prereqs;
};

/// What a course is at one moment: its definition, curriculum, prompt and reference lessons.
struct CourseSnapshot {
  CourseReference reference;
  /// The canonical JSON text, of which the fingerprint is the digest. Empty in a built-in course's
  /// shared snapshot: the catalogue makes the same text again when it is stored.
  std::string body_json;
  /// In curriculum order. A language has levels, not topics.
  std::vector<SnapshotTopic> topics;
};

/// The catalogue's course, as the classroom reads it (`classroom::subject`).
const catalog::CourseDefinition& known_course(std::string_view course_id);

/// The course as it is now. A built-in course's snapshot is made once and shared.
std::shared_ptr<const CourseSnapshot> course_snapshot(std::string_view course_id);

/// Makes the snapshots of these courses ahead of their first use, parsing the concept seed once
/// for all of them. Ids that name no course are passed over.
void make_snapshots(std::span<const std::string> course_ids, const std::stop_token& stop);

/// Keeps the snapshot for good, unless it is already kept.
void store_snapshot(Connection& db, const CourseSnapshot& snapshot, Instant now);

}  // namespace reva::domain::enrollment
