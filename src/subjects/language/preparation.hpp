#pragma once

#include <stop_token>
#include <string_view>

#include "generation/generator.hpp"
#include "subjects/planning.hpp"
#include "subjects/preparation.hpp"

namespace reva::subjects::language {

/// Has the class's agent enrich the curated lesson that the lease is for, and publishes its answer.
/// Whatever goes wrong with the agent, the curated lesson is published instead; the provenance
/// tells which it was. Call it with the database unlocked: the agent may take minutes.
void prepare(db::Database& database, const Generator& generator, const PreparationLease& lease,
             const std::stop_token& stop);

}  // namespace reva::subjects::language
