#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "domain/enrollment/configuration.hpp"
#include "domain/enrollment/snapshot.hpp"

namespace reva::domain::enrollment {

enum class DraftStatus { Draft, Accepted, Cancelled };
BOOST_DESCRIBE_ENUM(DraftStatus, Draft, Accepted, Cancelled)

/// What the learner has chosen so far. A course has at most one pending draft.
struct EnrollmentDraft {
  std::string id;
  CourseReference course;
  EnrollmentConfiguration configuration;
  DraftStatus status = DraftStatus::Draft;
  std::uint32_t revision = 0;
  std::optional<std::string> accepted_class_id;
  std::string created_at;
  std::string updated_at;

  bool operator==(const EnrollmentDraft&) const = default;
  static EnrollmentDraft from_row(const db::Row& row);
};
BOOST_DESCRIBE_STRUCT(EnrollmentDraft, (),
                      (id, course, configuration, status, revision, accepted_class_id, created_at,
                       updated_at))

/// A new draft has neither `id` nor `expected_revision`; a change needs both.
struct SaveEnrollmentDraft {
  std::optional<std::string> id;
  std::optional<std::uint32_t> expected_revision;
  CourseReference course;
  EnrollmentConfiguration configuration;

  static constexpr json::Rules json_rules{.closed = true};
};
BOOST_DESCRIBE_STRUCT(SaveEnrollmentDraft, (), (id, expected_revision, course, configuration))

std::optional<EnrollmentDraft> read_draft(Connection& db, std::string_view draft_id);
/// The same, refusing when there is none.
EnrollmentDraft existing_draft(Connection& db, std::string_view draft_id);
/// The course's pending draft.
std::optional<EnrollmentDraft> draft_for_course(Connection& db, std::string_view course_id);

/// Saving what is already saved succeeds at any revision and writes nothing.
EnrollmentDraft save_draft(Connection& db, const SaveEnrollmentDraft& input, Instant now);

}  // namespace reva::domain::enrollment
