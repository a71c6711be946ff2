#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "domain/classes/paths.hpp"
#include "domain/programs/program_row.hpp"
#include "domain/sessions/session.hpp"

/// What the engineering and the language adapter have in common lies directly in this namespace.
namespace reva::subjects {

using domain::sessions::Session;

/// Why and when a lesson is wanted. Each subject's selection begins with these members, and other
/// code reads them from stored sessions by their JSON paths.
struct Occasion {
  /// The weekly study time that the lesson was started from.
  std::optional<std::int64_t> slot_id;
  std::optional<std::string> occurrence_id;
  /// The study day that the lesson counts for. Only damaged or hand-made data has none, which
  /// reads as empty.
  std::string service_date;
  /// Whether the learner asked for earlier material in place of the next.
  bool revisit = false;

  static constexpr json::Rules json_rules{.defaulted = "service_date"};
};
BOOST_DESCRIBE_STRUCT(Occasion, (), (slot_id, occurrence_id, service_date, revisit))

/// Decides what to teach on the class's accepted path, and returns that selection.
using Select = std::function<Json(const domain::classes::AcceptedPath&)>;

/// The class's unfinished session, whatever it was planned for. Only when there is none is `select`
/// asked, and a session of this kind planned.
Session plan_session(Connection& db, const classroom::ProgramRow& program, const Occasion& occasion,
                     domain::sessions::SessionKind kind, const Select& select, Instant now);

/// The path that a class's session was planned against. Any other session is refused.
const domain::classes::PathReference& class_path(const Session& session);

}  // namespace reva::subjects
