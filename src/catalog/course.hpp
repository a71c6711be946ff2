#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"

namespace reva::catalog {

/// Which subject adapter teaches a course.
enum class SubjectKind { Engineering, Language };
BOOST_DESCRIBE_ENUM(SubjectKind, Engineering, Language)

/// A stage at which a learner may start a course.
struct EntryPoint {
  std::string id;
  std::string label;

  bool operator==(const EntryPoint&) const = default;
};
BOOST_DESCRIBE_STRUCT(EntryPoint, (), (id, label))

/// One course. The prompt and the lesson documents are no part of its JSON form.
struct CourseDefinition {
  std::string id;
  /// The identity that enrolment and snapshots use.
  std::string course_id;
  SubjectKind kind = SubjectKind::Engineering;
  std::string label;
  /// A short subtitle, or a language's own name.
  std::string native_label;
  std::string short_code;
  std::string title;
  std::string summary;
  std::string version;
  /// What the course teaches and how.
  std::string context;
  std::string outcome;
  /// What the learner needs at hand.
  std::string environment;
  std::string prompt_profile;
  std::vector<std::string> prerequisite_courses;
  /// The hosts whose pages count as primary sources.
  std::vector<std::string> source_hosts;
  std::vector<std::string> reference_lessons;
  std::vector<std::string> capabilities;
  /// In teaching order.
  std::vector<EntryPoint> entry_points;

  /// The teaching instructions that go with every lesson.
  std::string prompt;
  /// The JSON text of each of `reference_lessons`, in the same order.
  std::vector<std::string_view> reference_lesson_documents;
};
BOOST_DESCRIBE_STRUCT(CourseDefinition, (),
                      (id, course_id, kind, label, native_label, short_code, title, summary,
                       version, context, outcome, environment, prompt_profile, prerequisite_courses,
                       source_hosts, reference_lessons, capabilities, entry_points))

using OwnedEntryPoint = EntryPoint;

/// A learner's own course, as it is stored when it is published.
struct OwnedCourse {
  std::string id;
  std::string label;
  std::string native_label;
  std::string short_code;
  std::string title;
  std::string summary;
  std::string version;
  std::string context;
  std::string outcome;
  std::string environment;
  std::vector<std::string> source_hosts;
  std::vector<OwnedEntryPoint> entry_points;
  /// When empty, those of the built-in engineering courses.
  std::vector<std::string> capabilities;
  std::string prompt;

  static constexpr json::Rules json_rules{.defaulted = "capabilities",
                                          .omitted_if_empty = "prompt"};
};
BOOST_DESCRIBE_STRUCT(OwnedCourse, (),
                      (id, label, native_label, short_code, title, summary, version, context,
                       outcome, environment, source_hosts, entry_points, capabilities, prompt))

}  // namespace reva::catalog
