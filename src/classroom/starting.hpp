#pragma once

#include <optional>
#include <string_view>

#include "domain/schedule/occurrence.hpp"
#include "subjects/planning.hpp"

/// Ties a lesson that the learner starts to its appointment.
namespace reva::classroom {

/// The appointment that a start is for: the one it names, or else today's of its study time, or
/// else the class's that is due now. There may be none. Refuses a class without a study time, and
/// an appointment that is used up.
std::optional<domain::schedule::Occurrence> appointment_to_start(Connection& db,
                                                                 std::string_view course_id,
                                                                 const subjects::Occasion& asked,
                                                                 Instant now);

/// Plans the lesson, or finds the class's unfinished one, and lets it take its appointment: the one
/// it was planned for, or else the one the start is for. The session stays if the appointment then
/// refuses.
subjects::Session plan_start(Connection& db, std::string_view course_id, subjects::Occasion asked,
                             const std::optional<domain::schedule::Occurrence>& appointment,
                             Instant now);

/// The class's unfinished lesson, once it is prepared, having taken its appointment as a start
/// would: the one it was planned for, or else the class's that is due now. Nothing when there is
/// no such lesson.
std::optional<subjects::Session> resume_lesson(Connection& db, std::string_view course_id,
                                               std::string_view today, Instant now);

/// Plans and prepares the class's due review, or finds its unfinished one. With the id of a running
/// study block, the review becomes that block's next step.
subjects::Session open_review(Connection& db, std::string_view course_id,
                              std::optional<std::string_view> block_id, std::string_view today,
                              Instant now);

}  // namespace reva::classroom
