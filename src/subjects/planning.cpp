/*
 * Turns the wish for a lesson or a review into a session. Refusals come first, then the class's
 * path for the service date is settled, because its reference is the owner by which an unfinished
 * session is found. Only when none is found does the caller's selection run, and its result is
 * planned under a fresh key with the stages of its kind.
 */
#include "subjects/planning.hpp"

#include "base/crypto.hpp"
#include "domain/classes/settings.hpp"
#include "domain/programs/lesson_history.hpp"

namespace reva::subjects {
namespace {

namespace sessions = domain::sessions;
using sessions::SessionKind;
using sessions::Stage;

constexpr std::size_t request_nonce_bytes = 16;

/// Every plan has a key of its own: it is the unfinished session that makes a repeat harmless.
std::string request_key(SessionKind kind, std::string_view class_id) {
  // Class `c7` with `Retrieval` gives `review:c7:` and then the nonce in hex; any other kind
  // starts with `class:`.
  return fmt::format("{}:{}:{}", kind == SessionKind::Retrieval ? "review" : "class", class_id,
                     crypto::hex(crypto::random_bytes(request_nonce_bytes)));
}

std::vector<Stage> stages_of(SessionKind kind) {
  if (kind == SessionKind::Retrieval) return {Stage::Recall, Stage::Check, Stage::Feedback};
  return {Stage::Learn, Stage::Practice, Stage::Check, Stage::Feedback};
}

}  // namespace

Session plan_session(Connection& db, const classroom::ProgramRow& program, const Occasion& occasion,
                     SessionKind kind, const Select& select, Instant now) {
  if (!program.enabled) throw Refusal("{} is not enabled", program.label);
  // A lesson that was not started from a weekly slot has no slot to hold its date against.
  if (occasion.slot_id) {
    classroom::validate_slot_start(db, program.subject_id, *occasion.slot_id,
                                   occasion.service_date);
  }
  const auto path =
      domain::classes::ensure_default_path(db, program.subject_id, occasion.service_date, now);
  const sessions::ClassOwner owner{path.reference};
  if (auto unfinished = sessions::resumable(db, owner)) return std::move(*unfinished);

  return sessions::plan(db,
                        {.request_key = request_key(kind, path.reference.class_id),
                         .owner = owner,
                         .kind = kind,
                         .stages = stages_of(kind),
                         .selection = select(path)},
                        now);
}

// The reference points into `session` and must not be kept longer than it.
const domain::classes::PathReference& class_path(const Session& session) {
  const auto* owner = std::get_if<sessions::ClassOwner>(&session.context.owner);
  if (owner == nullptr) throw Refusal("This session does not belong to a class.");
  return owner->path;
}

}  // namespace reva::subjects
