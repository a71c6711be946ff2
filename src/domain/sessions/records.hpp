#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/json.hpp"
#include "domain/classes/paths.hpp"
#include "domain/enrollment/configuration.hpp"
#include "domain/enrollment/snapshot.hpp"

/// What a study session stores as JSON. Fingerprints are taken over these texts, so the order of
/// the fields is part of the format.
namespace reva::domain::sessions {

/// The steps of a session, in the order they are taken.
enum class Stage { Recall, Learn, Practice, Check, Feedback };
BOOST_DESCRIBE_ENUM(Stage, Recall, Learn, Practice, Check, Feedback)

enum class Status { Planned, Preparing, Ready, Active, Paused, Completed, Skipped };
BOOST_DESCRIBE_ENUM(Status, Planned, Preparing, Ready, Active, Paused, Completed, Skipped)

constexpr bool is_finished(Status status) {
  return status == Status::Completed || status == Status::Skipped;
}

/// Whether the lesson is still to be written.
constexpr bool awaits_lesson(Status status) {
  return status == Status::Planned || status == Status::Preparing;
}

/// A lesson teaches a new topic; a retrieval session reviews and has no `Learn` stage.
enum class SessionKind { Lesson, Retrieval };
BOOST_DESCRIBE_ENUM(SessionKind, Lesson, Retrieval)

struct ReadingPosition {
  std::optional<std::string> anchor;
  /// From the anchor, in whatever unit the interface measures.
  std::uint32_t offset = 0;

  static constexpr json::Rules json_rules{.closed = true};
};
BOOST_DESCRIBE_STRUCT(ReadingPosition, (), (anchor, offset))

/// The learner's saved work.
struct CheckpointBody {
  Stage stage{};
  ReadingPosition reading;
  /// In the subject's own form.
  std::map<std::string, Json> work;

  static constexpr json::Rules json_rules{.closed = true};
};
BOOST_DESCRIBE_STRUCT(CheckpointBody, (), (stage, reading, work))

struct Checkpoint {
  /// Rises by one with every save that changes `body`.
  std::uint32_t revision = 0;
  CheckpointBody body;
  std::string updated_at;
};
BOOST_DESCRIBE_STRUCT(Checkpoint, (), (revision, body, updated_at))

/// `body` and `provenance` are objects in the subject's own form.
struct PreparedLesson {
  /// Only damaged or hand-made data has none, which reads as empty.
  std::string title;
  Json body;
  Json provenance;

  static constexpr json::Rules json_rules{.defaulted = "title"};
};
BOOST_DESCRIBE_STRUCT(PreparedLesson, (), (title, body, provenance))

/// A session of a class, planned against one revision of its path.
struct ClassOwner {
  classes::PathReference path;

  static constexpr json::Rules json_rules{.closed = true, .tag_key = "kind", .tag = "class"};
};
BOOST_DESCRIBE_STRUCT(ClassOwner, (), (path))

/// A session outside any class, which therefore brings its own settings.
struct DailyRoutineOwner {
  std::string service_date;
  enrollment::CourseReference course;
  enrollment::TutorPreference tutor;
  enrollment::FocusPolicy focus_policy{};
  enrollment::LearningGoal goal;
  enrollment::StudyPace pace;

  static constexpr json::Rules json_rules{
      .closed = true, .tag_key = "kind", .tag = "daily_routine"};
};
BOOST_DESCRIBE_STRUCT(DailyRoutineOwner, (),
                      (service_date, course, tutor, focus_policy, goal, pace))

/// An owner has at most one unfinished session.
using PlanOwner = std::variant<ClassOwner, DailyRoutineOwner>;

struct PlanSession {
  /// Planning the same key again gives the session that it planned before.
  std::string request_key;
  PlanOwner owner;
  SessionKind kind{};
  std::vector<Stage> stages;
  /// The subject's choice of what to teach. Queries read `slug`, `title`, `slot_id`,
  /// `service_date`, `occurrence_id` and `minutes` from it, so a subject must use those names.
  Json selection;

  static constexpr json::Rules json_rules{.closed = true};
};
BOOST_DESCRIBE_STRUCT(PlanSession, (), (request_key, owner, kind, stages, selection))

/// What a session was planned under. Later changes to its class never reach it.
struct Context {
  PlanOwner owner;
  enrollment::CourseReference course;
  enrollment::TutorPreference tutor;
  enrollment::FocusPolicy focus_policy{};
  enrollment::LearningGoal goal;
  enrollment::StudyPace pace;
  SessionKind kind{};
  std::vector<Stage> stages;
  Json selection;
};
BOOST_DESCRIBE_STRUCT(Context, (),
                      (owner, course, tutor, focus_policy, goal, pace, kind, stages, selection))

}  // namespace reva::domain::sessions
