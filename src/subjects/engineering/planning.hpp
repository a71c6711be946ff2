#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "storage/concepts.hpp"
#include "subjects/planning.hpp"

namespace reva::subjects::engineering {

/// What a session teaches, as its context keeps it.
struct Selection : Occasion {
  static Selection of(const db::Concept& topic, const Occasion& occasion, std::string reason);

  catalog::SubjectKind adapter = catalog::SubjectKind::Engineering;
  std::int64_t concept_id = 0;
  std::string slug;
  std::string title;
  std::string category;
  /// The length that a running study block had left for the lesson.
  std::optional<std::int64_t> minutes;
  /// Why this topic, in words for the learner.
  std::string reason;
};
BOOST_DESCRIBE_STRUCT(Selection, (Occasion),
                      (adapter, concept_id, slug, title, category, minutes, reason))

/// Plans the next topic of the class's path, unless the class has an unfinished session.
Session plan(Connection& db, const classroom::ProgramRow& program, const Occasion& occasion,
             Instant now);

Selection selection(const Session& session);

/// How long the lesson is meant to be: what its block granted, or else its appointment's length.
std::int64_t session_minutes(Connection& db, const Session& session, std::int64_t default_minutes);

}  // namespace reva::subjects::engineering
