#pragma once

#include <stop_token>
#include <string_view>

#include "subjects/engineering/lesson.hpp"
#include "subjects/preparation.hpp"

namespace reva::generator {
class Generator;
}

namespace reva::subjects::engineering {

/// Has the class's tutor write the lesson that the lease is for. Call it with the database
/// unlocked: the agent takes minutes. A failure is thrown, and the next claim tries again.
void prepare(db::Database& database, const generator::Generator& generator,
             const PreparationLease& lease, const std::stop_token& stop);

/// Serves written lessons and reviews alike.
void publish(Connection& db, const PreparationLease& lease,
             const classroom::StoredEngineeringLesson& lesson, Json provenance, Instant now);

}  // namespace reva::subjects::engineering
