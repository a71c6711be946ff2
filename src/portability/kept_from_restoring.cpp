#include "portability/kept_from_restoring.hpp"

#include <fmt/core.h>

#include "catalog/catalog.hpp"
#include "domain/sessions/leases.hpp"
#include "domain/sessions/session.hpp"

namespace reva::domain::portability {

std::optional<std::string> kept_from_restoring(Connection& db, Instant now) {
  if (sessions::active_session_id(db)) {
    return "Finish, pause or skip the active session before importing a profile.";
  }
  const auto written = sessions::session_being_prepared(db, now);
  if (!written) return std::nullopt;
  const auto course_id = sessions::get(db, *written).context.course.course_id;
  const auto* course = catalog::course(course_id);
  return fmt::format(
      "A lesson of “{}” is being written. Wait for it, or discard it, before importing a profile.",
      course ? course->label : course_id);
}

}  // namespace reva::domain::portability
