#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "subjects/planning.hpp"

namespace reva::classroom {

/// Where a lesson is kept: in a study session, or in the tables of earlier builds.
enum class LessonRuntime { Study, Legacy };
BOOST_DESCRIBE_ENUM(LessonRuntime, Study, Legacy)

enum class LessonStatus { InProgress, Completed, Skipped };
BOOST_DESCRIBE_ENUM(LessonStatus, InProgress, Completed, Skipped)

/// How the writing of a lesson stands: `Written` once it is; `Preparing` while a preparation
/// holds it; `Queued` while the desk is to take it up by itself at its next look; `Stalled` while
/// only the learner's start writes it, as after a failure, or after a quit that cut off a lesson
/// that no study time takes up.
enum class LessonPreparation { Written, Preparing, Queued, Stalled };
BOOST_DESCRIBE_ENUM(LessonPreparation, Written, Preparing, Queued, Stalled)

/// One unfinished lesson, for the classroom's overview.
struct ActiveClassroomSessionView {
  std::string session_id;
  std::string subject_id;
  catalog::SubjectKind kind{};
  std::string label;
  std::string title;
  LessonRuntime runtime{};
  std::string lifecycle;
  LessonPreparation preparation{};
};
BOOST_DESCRIBE_STRUCT(ActiveClassroomSessionView, (),
                      (session_id, subject_id, kind, label, title, runtime, lifecycle, preparation))

}  // namespace reva::classroom

namespace reva::subjects {

/// Nothing for an id that no study session has.
std::optional<Session> find(Connection& db, std::string_view session_id);
/// The unfinished session of the course's class.
std::optional<Session> resumable(Connection& db, std::string_view course_id);
/// The unfinished sessions that one adapter planned, oldest first.
std::vector<classroom::ActiveClassroomSessionView> active_summaries(Connection& db,
                                                                    catalog::SubjectKind adapter);

classroom::LessonStatus lesson_status(domain::sessions::Status status);
const std::string& lifecycle_name(domain::sessions::Status status);

/// Pauses whichever other session is active. A session whose policy holds the desk is refused:
/// only the focus coordinator may activate it.
Session activate(Connection& db, std::string_view session_id, Instant now);
/// A session that is not active stays as it is.
Session pause(Connection& db, std::string_view session_id, Instant now);
/// Gives the lesson up, and its appointment with it. A finished session stays as it is.
Session skip(Connection& db, std::string_view session_id, Instant now);

}  // namespace reva::subjects
