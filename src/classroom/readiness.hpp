#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/time.hpp"
#include "domain/schedule/occurrence.hpp"
#include "storage/sqlite.hpp"

/// Writing a lesson takes an agent minutes, so the desk starts before the appointment does.
namespace reva::readiness {

/// `Preparing`: a preparation holds the lesson's job now. `Unprepared`: nothing prepares the
/// lesson, whether or not it was planned, and preparing ahead takes the appointment at its next
/// look. `LessonOpen`: the lesson is written and the learner left it paused, so that starting the
/// class resumes it; it rings as a ready one does.
enum class Readiness { Preparing, Ready, Failed, Unprepared, LessonOpen };
BOOST_DESCRIBE_ENUM(Readiness, Preparing, Ready, Failed, Unprepared, LessonOpen)

struct OccurrenceReadiness {
  /// Empty when the lesson could not even be planned.
  std::string session_id;
  /// Why the preparation failed.
  std::optional<std::string> error;
  /// Whether the learner has the lesson in hand (`sessions::in_learners_hands`), so that the alarm
  /// leaves its appointment alone.
  bool underway = false;
  Readiness readiness = Readiness::Preparing;
};

/// The state of the lesson that the appointment waits for: the one planned for it, or else the
/// class's open lesson, which a start of the class opens. Without either, a refusal to plan the
/// lesson reads as a failed preparation. A class's lesson whose writing failed before preparing
/// ahead took it up for this appointment reads as `Unprepared`, to be written again for it. Nothing
/// when the state cannot be read.
std::optional<OccurrenceReadiness> for_occurrence(Connection& db, std::string_view occurrence_id,
                                                  std::string_view course_id, Instant now);

/// Whether preparing ahead may take the appointment: it reads as `Unprepared`.
bool awaits_preparation(Connection& db, std::string_view occurrence_id, std::string_view course_id,
                        Instant now);

/// The lesson that took the appointment while nothing writes it and nothing failed in writing it,
/// as when a quit cut its preparation off: preparing ahead takes it up as it does an appointment
/// that waits. Nothing for an appointment that no lesson took.
std::optional<std::string> taken_lesson_awaiting(Connection& db,
                                                 const domain::schedule::Occurrence& appointment,
                                                 Instant now);

/// Keeps, while the appointment is on the day's agenda, that preparing ahead took this lesson up
/// for it: a failure from then on is the appointment's, left to the learner's retry.
void record_taken_up(Connection& db, std::string_view occurrence_id, std::string_view session_id);

struct Wanting {
  std::string occurrence_id;
  std::string course_id;

  bool operator==(const Wanting&) const = default;
};

/// Keeps the planner's reason for refusing the appointment's lesson while the appointment is on
/// the day's agenda: it would refuse again at every look, so preparing ahead leaves the
/// appointment to the learner's own start, as it does after a failed preparation.
void record_refusal(Connection& db, std::string_view occurrence_id, std::string_view reason);

/// Brings the day's appointments up to date, and lists those that are near or due and whose lesson
/// nothing prepares, and those taken by a lesson that waits to be written; none before setup is
/// finished. A failed preparation leaves its session behind and a refused one its refusal, so
/// neither is listed again.
std::vector<Wanting> wanting_preparation(Connection& db, std::string_view today, Instant now);

}  // namespace reva::readiness
