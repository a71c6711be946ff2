/*
 * Derives the owner key and the context phrase for a lesson from its profile.
 */
#include "generation/profile.hpp"

namespace reva::generator {

std::string GenerationProfile::owner_key() const {
  return session_id ? "session:" + *session_id : "catalog:" + subject_id;
}

// The beginner wording depends on this exact phrase, capitals included.
std::string GenerationProfile::course_context(std::string_view contract) const {
  const bool beginner = contract.contains("LEARNER LEVEL: ABSOLUTE BEGINNER");
  return "classroom course for " + subject_id + (beginner ? " for an absolute beginner" : "");
}

}  // namespace reva::generator
