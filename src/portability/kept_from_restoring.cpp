/*
 * Answers whether a profile import has to wait, looking at the active session first and at other
 * work second, so that when both are present the learner hears about the session. An empty
 * optional means neither was found.
 */
#include "portability/kept_from_restoring.hpp"

#include <fmt/core.h>

#include "domain/sessions/session.hpp"

namespace reva::domain::portability {

std::optional<std::string> kept_from_restoring(Connection& db, const WorkUnderWay& work) {
  if (sessions::active_session_id(db)) {
    return "Finish, pause or skip the active session before importing a profile.";
  }
  const auto under_way = work.first();
  if (!under_way) return std::nullopt;
  if (!under_way->way_out) {
    return fmt::format("{}. Wait for it before importing a profile.", under_way->what);
  }
  return fmt::format("{}. Wait for it, or {}, before importing a profile.", under_way->what,
                     *under_way->way_out);
}

}  // namespace reva::domain::portability
