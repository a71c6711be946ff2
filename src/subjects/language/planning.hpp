#pragma once

#include <cstdint>
#include <string>

#include "language/stored_lesson.hpp"
#include "subjects/planning.hpp"

/// The adapter that runs German and Italian lessons as study sessions of their class.
namespace reva::subjects::language {

using reva::language::StoredLesson;

/// What a session teaches, as its context keeps it.
struct Selection : Occasion {
  catalog::SubjectKind adapter = catalog::SubjectKind::Language;
  std::string language;
  /// The programme's level at the time of planning.
  std::string level;
  std::string unit_slug;
  /// Only damaged or hand-made data has none, which reads as empty, as for the day.
  std::string title;
  std::int64_t phase = 0;
  /// Why this unit and pass, in words for the learner.
  std::string reason;
  /// The curated lesson: what an agent starts from, and what is published if it fails.
  StoredLesson seed;

  static constexpr json::Rules json_rules{.defaulted = "service_date title"};
};
BOOST_DESCRIBE_STRUCT(Selection, (Occasion),
                      (adapter, language, level, unit_slug, title, phase, reason, seed))

/// Plans the programme's next unit and pass, unless the class has an unfinished session.
Session plan(Connection& db, const classroom::ProgramRow& program, const Occasion& occasion,
             Instant now);

Selection selection(const Session& session);

}  // namespace reva::subjects::language
