#pragma once

#include <cstdint>
#include <string_view>

#include "storage/sqlite.hpp"

/// What the lessons of a class have used up, across study sessions and the older lesson tables.
namespace reva::classroom {

/// Whether any study session of a class, even a skipped one, was planned for this slot and day.
bool slot_consumed(Connection& db, std::int64_t slot_id, std::string_view today);
/// Whether the course's class has a study session that is neither completed nor skipped.
bool has_open_session(Connection& db, std::string_view course_id);
/// The completed study sessions of the course's class.
std::int64_t completed_count(Connection& db, std::string_view course_id);
/// Those, and the completed lessons of the older daily routine and classroom.
std::int64_t completed_lesson_count(Connection& db, std::string_view subject_id);
/// Those of them that were done by the time a finished study session was, so that a lesson read
/// again years later keeps the number it had.
std::int64_t completed_lessons_until(Connection& db, std::string_view subject_id,
                                     std::string_view session_id);

/// Refuses a lesson on a study time that belongs to another class or was already used today.
void validate_slot_start(Connection& db, std::string_view subject_id, std::int64_t slot_id,
                         std::string_view today);

}  // namespace reva::classroom
