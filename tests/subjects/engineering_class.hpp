#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <gmock/gmock.h>

#include "domain/schedule/occurrence.hpp"
#include "subjects/engineering/check.hpp"
#include "subjects/engineering/planning.hpp"
#include "support/database.hpp"
#include "support/sandbox.hpp"

namespace reva::subjects::engineering {

/// Four choices each, of which the second is right.
std::vector<classroom::StoredQuestion> questions_asking(const std::vector<std::string>& prompts);

/// An active Linux class that meets at nine every day, with lessons that no agent wrote.
class EngineeringClass : public test::WithDatabase {
 protected:
  EngineeringClass();

  classroom::ProgramRow program() { return classroom::program_row(db, course); }
  /// Today's appointment, lasting this long.
  domain::schedule::Occurrence appointment(std::int64_t minutes = 30);

  Session planned(Occasion occasion = {});
  classroom::StoredEngineeringLesson lesson_on(std::int64_t concept_id);
  Session ready(const Session& session, const classroom::StoredEngineeringLesson& lesson);
  /// The class's next lesson, prepared and active.
  Session started();

  /// Saves these choices for the first questions.
  DisplayedCheck answer(const Session& session, const std::vector<std::uint64_t>& choices);
  Session reread(const Session& session) { return domain::sessions::get(db, session.id); }

  const std::string course = "linux-bash";
  const std::string today = "2026-03-02";
  Instant now = *time::parse_rfc3339("2026-03-02T09:00:00Z");
  std::int64_t slot_id = 0;
};

}  // namespace reva::subjects::engineering
