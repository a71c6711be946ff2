/*
 * Holds an enrolment's choices as value records that compare field by field and are described for
 * JSON. The goal and the entry are variants, whose alternatives carry a tag under "kind" or
 * "route". EnrollmentConfiguration gathers all the choices, and a draft's row keeps it as JSON
 * text, so renaming a field or tag here also affects rows already stored. Equality has a job too:
 * saving a draft uses it to tell whether anything changed.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/json/record.hpp"

/// What a learner chooses when enrolling. These records take any values; saving a draft judges
/// them.
namespace reva::domain::enrollment {

struct CourseOutcome {
  std::string note;

  bool operator==(const CourseOutcome&) const = default;
  static constexpr json::Rules json_rules{
      .closed = true, .tag_key = "kind", .tag = "course_outcome"};
};
// The description lists fields separately from the struct, so a new field must be added in both
// places; equality would see it even if this list did not.
BOOST_DESCRIBE_STRUCT(CourseOutcome, (), (note))

struct LanguageLevel {
  std::string target_level;
  std::string note;

  bool operator==(const LanguageLevel&) const = default;
  static constexpr json::Rules json_rules{
      .closed = true, .tag_key = "kind", .tag = "language_level"};
};
BOOST_DESCRIBE_STRUCT(LanguageLevel, (), (target_level, note))

using LearningGoal = std::variant<CourseOutcome, LanguageLevel>;

/// The learner's own words for the goal.
inline const std::string& note_of(const LearningGoal& goal) {
  // The explicit return type matters: a deduced one would copy the note and leave the caller with
  // a dangling reference. Each alternative of the goal must have a note for this to compile.
  return std::visit([](const auto& kind) -> const std::string& { return kind.note; }, goal);
}

// Has no fields: the tag alone records the choice. As the first alternative of EntryChoice it is
// also what a default-constructed configuration holds.
struct FoundationsEntry {
  bool operator==(const FoundationsEntry&) const = default;
  static constexpr json::Rules json_rules{.tag_key = "route", .tag = "foundations"};
};
BOOST_DESCRIBE_STRUCT(FoundationsEntry, (), ())

struct DiagnosticEntry {
  bool operator==(const DiagnosticEntry&) const = default;
  static constexpr json::Rules json_rules{.tag_key = "route", .tag = "diagnostic"};
};
BOOST_DESCRIBE_STRUCT(DiagnosticEntry, (), ())

struct ManualEntry {
  std::string entry_point;
  std::vector<std::string> familiar_competencies;

  bool operator==(const ManualEntry&) const = default;
  static constexpr json::Rules json_rules{.closed = true, .tag_key = "route", .tag = "manual"};
};
BOOST_DESCRIBE_STRUCT(ManualEntry, (), (entry_point, familiar_competencies))

/// How the starting point is found.
using EntryChoice = std::variant<FoundationsEntry, DiagnosticEntry, ManualEntry>;

struct StudyPace {
  std::uint32_t session_minutes = 0;
  // Absent is distinct from zero, also when two configurations are compared.
  std::optional<std::uint32_t> weekly_minutes;

  bool operator==(const StudyPace&) const = default;
  static constexpr json::Rules json_rules{.closed = true};
};
BOOST_DESCRIBE_STRUCT(StudyPace, (), (session_minutes, weekly_minutes))

struct TutorPreference {
  /// A runner's id or its short name.
  std::string provider;
  std::string model;
  // An absent command and an empty one compare as different, so the code that reads a tutor from a
  // programme row turns a blank command into an absent one.
  std::optional<std::string> custom_agent_bin;

  bool operator==(const TutorPreference&) const = default;
  static constexpr json::Rules json_rules{.closed = true};
};
BOOST_DESCRIBE_STRUCT(TutorPreference, (), (provider, model, custom_agent_bin))

/// How strongly a running lesson holds the desk.
enum class FocusPolicy { Advisory, Focused, Strict };
BOOST_DESCRIBE_ENUM(FocusPolicy, Advisory, Focused, Strict)

struct AudioPreference {
  bool enabled = false;
  std::string engine;
  std::string teacher_voice;
  std::string student_voice;

  bool operator==(const AudioPreference&) const = default;
  static constexpr json::Rules json_rules{.defaulted = "*", .closed = true};
};
BOOST_DESCRIBE_STRUCT(AudioPreference, (), (enabled, engine, teacher_voice, student_voice))

struct EnrollmentConfiguration {
  LearningGoal goal;
  EntryChoice entry;
  StudyPace pace;
  TutorPreference tutor;
  FocusPolicy focus_policy = FocusPolicy::Advisory;
  AudioPreference audio;

  bool operator==(const EnrollmentConfiguration&) const = default;
  // Audio is the one member marked as defaulted; focus_policy is not, although it has an initial
  // value above.
  static constexpr json::Rules json_rules{.defaulted = "audio", .closed = true};
};
BOOST_DESCRIBE_STRUCT(EnrollmentConfiguration, (), (goal, entry, pace, tutor, focus_policy, audio))

}  // namespace reva::domain::enrollment
