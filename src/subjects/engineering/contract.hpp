#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "domain/classes/paths.hpp"
#include "domain/programs/program_row.hpp"

/// What the writer of a lesson is told about its class.
namespace reva::subjects::engineering {

inline constexpr std::string_view beginner_level = "beginner";

/// A foundations topic is taught at the beginner's level to a learner who started from nothing.
/// Every other lesson is standard.
std::string_view lesson_level(const domain::classes::AcceptedPath& path, std::string_view phase,
                              std::string_view first_entry_point);

/// The learner's goal, the course's teaching instructions and the accepted path.
std::string lesson_contract(const classroom::ProgramRow& program,
                            const domain::classes::AcceptedPath& path);
/// What follows that for a beginner.
std::string beginner_contract(std::int64_t exercise_minutes);

}  // namespace reva::subjects::engineering
