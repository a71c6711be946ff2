/*
 * Lays a partial change over a session's saved checkpoint body and saves the result under a
 * revision.
 */
#include "subjects/work.hpp"

#include "domain/sessions/lifecycle.hpp"

namespace reva::subjects {

namespace sessions = domain::sessions;

sessions::CheckpointBody WorkPatch::applied_to(sessions::CheckpointBody body) const {
  if (stage) body.stage = *stage;
  if (reading) body.reading = *reading;
  // Saved `{a: 1, b: 2}` patched with `{a: null, c: 3}` becomes `{b: 2, c: 3}`; removing a key
  // that is not there does nothing.
  for (const auto& [key, value] : work) {
    if (value.is_null()) {
      body.work.erase(key);
    } else {
      body.work.insert_or_assign(key, value);
    }
  }
  return body;
}

sessions::Checkpoint patch_work(Connection& db, std::string_view session_id,
                                std::optional<std::uint32_t> expected_revision,
                                const WorkPatch& patch, Instant now) {
  auto saved = sessions::get(db, session_id).checkpoint;
  if (patch.stage == sessions::Stage::Feedback) {
    throw Refusal("Feedback is reached by submitting the knowledge check.");
  }
  // Only `body` is moved from, so `saved.revision` can still be read in the same call.
  return sessions::save_checkpoint(db, session_id, expected_revision.value_or(saved.revision),
                                   patch.applied_to(std::move(saved.body)), now);
}

}  // namespace reva::subjects
