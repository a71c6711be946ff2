#pragma once

#include <string_view>

#include "base/time.hpp"
#include "domain/schedule/occurrence.hpp"
#include "storage/config.hpp"

/// A started appointment is claimed by what started it, and the claim lasts only as long as that.
namespace reva::domain::schedule {

/// Whether what took a started appointment still holds it. A study block is held from its start
/// to its end, through pauses, quits and crashes, so that the learner resumes into the time that is
/// left. Any other is held by its study session while the learner has its lesson in hand
/// (`sessions::in_learners_hands`: open and active, or being written for a start they pressed) and
/// once it is finished; a lesson that failed, was paused or waits unwritten holds it no more.
/// Whatever else took an appointment (a lesson of the earlier tables) holds it for good.
bool claim_holds(Connection& db, const Occurrence& appointment, Instant now);

/// Gives a started appointment back to its study time: due once its time has come, scheduled
/// before, with nothing counted for it. Runs in the caller's transaction.
void give_back(Connection& db, const Occurrence& appointment, Instant now);

/// Gives each of the day's started appointments whose claim has lapsed back to its study time:
/// due once its time has come, scheduled before, with nothing counted for it. A lesson still to be
/// written, as one whose writing failed, stays the appointment's (`keep_lesson`). Says whether it
/// gave any back. Runs in the caller's transaction.
bool end_lapsed_claims(Connection& db, std::string_view local_date, Instant now);

/// Where the desk keeps, while an appointment is on the day's agenda, which lesson it waits for.
extern const db::Setting kept_lessons;
/// Keeps that the appointment waits for this lesson: the desk writes it for the appointment, or
/// it held the appointment. A failure of its writing from then on is the appointment's, left to
/// the learner's retry.
void keep_lesson(Connection& db, std::string_view occurrence_id, std::string_view session_id);
bool is_kept_lesson(Connection& db, std::string_view occurrence_id, std::string_view session_id);

}  // namespace reva::domain::schedule
