/*
 * Saves answers to an assessment round, records the round's submission and ends the attempt. A
 * save names the revision it was based on, and a submission brings the round that was graded; both
 * are compared with the stored round before anything is written. `submit_in_transaction` writes
 * inside its caller's transaction and leaves the commit to it.
 */
#include "base/lists.hpp"
#include "domain/assessments/engine.hpp"

namespace reva::domain::assessments {
namespace {

// Counted in bytes, not characters: an answer of 65,536 bytes passes and one of 65,537 is refused.
constexpr std::size_t max_answer_bytes = 64 * 1024;

constexpr std::string_view status_of_owned_attempt =
    "SELECT status FROM assessment_attempts WHERE id = ?1 AND owner_kind = ?2 AND owner_key = ?3";

/// Nothing when the round's attempt is not this owner's.
std::optional<AttemptStatus> status_for(Connection& db, const Round& round, const Owner& owner) {
  return db.first<AttemptStatus>(status_of_owned_attempt, round.attempt_id, owner.kind, owner.key);
}

void check_owner_and_status(Connection& db, const Round& round, const Owner& owner) {
  if (owner.kind == OwnerKind::StudySession) validate_owner(db, owner);
  // An empty status also differs from `Active`, so another owner's attempt and a finished one are
  // refused alike.
  if (status_for(db, round, owner) != AttemptStatus::Active) {
    throw Refusal("assessment owner changed or the attempt is no longer active");
  }
}

const Response* saved_response(const Round& round, std::string_view item_id) {
  const auto saved = round.responses.find(item_id);
  return saved == round.responses.end() ? nullptr : &saved->second;
}

// A missing response or a draft makes this false; a round without items counts as answered.
bool is_fully_answered(const Round& round) {
  return std::ranges::all_of(round.items, [&](const Item& item) {
    const Response* response = saved_response(round, item.id);
    return response && response->status != ResponseStatus::Draft;
  });
}

void complete(Connection& db, std::string_view attempt_id, Instant now) {
  db.run("UPDATE assessment_attempts SET status = 'completed', finished_at = ?2 WHERE id = ?1",
         attempt_id, time::rfc3339(now));
}

}  // namespace

Round save_response(Connection& db, const Owner& owner, std::string_view round_id,
                    std::uint32_t expected_revision, std::string_view item_id,
                    const Response& response, Instant now) {
  if (response.answer.size() > max_answer_bytes) throw Refusal("assessment answer exceeds 64 KiB");

  Transaction write{db, Transaction::Mode::Join};
  Round current = round(db, round_id);
  check_owner_and_status(db, current, owner);
  if (current.submission) throw Refusal("this assessment round is already submitted");
  if (!lists::contains(current.items, item_id, &Item::id)) {
    throw Refusal("question does not belong to this frozen round");
  }
  // Comes before the revision check so that a save can be repeated. If a save took the round from
  // 4 to 5 and its reply was lost, sending it again with 4 returns the round at 5.
  if (const Response* saved = saved_response(current, item_id); saved && *saved == response) {
    return current;
  }
  // Of two editors who both loaded revision 3, the first to save makes it 4, and the second, still
  // sending 3, is refused and overwrites nothing.
  if (expected_revision != current.revision) {
    throw Refusal("assessment answers changed; reload the saved round before editing");
  }

  current.responses.insert_or_assign(std::string{item_id}, response);
  // Keeps the returned round in step with the row, as the next save must send this number.
  ++current.revision;
  db.run(R"sql(
      UPDATE assessment_work SET revision = revision + 1, responses_json = ?2, updated_at = ?3
      WHERE round_id = ?1)sql",
         round_id, json::write(current.responses), time::rfc3339(now));
  write.commit();
  return current;
}

Submission submit_in_transaction(Connection& db, const Owner& owner, const Round& graded,
                                 const Json& result, Afterwards afterwards, Instant now) {
  if (!db.in_transaction()) throw Refusal("assessment submission requires a transaction");

  const Round current = round(db, graded.id);
  // If revision 5 was graded and a save has since made it 6, the result describes answers that are
  // no longer the stored ones.
  if (current.revision != graded.revision || current.responses != graded.responses ||
      !json::same(current.items, graded.items)) {
    throw Refusal(
        "assessment answers or round changed while grading; submit the saved answers again");
  }
  if (!status_for(db, current, owner)) throw Refusal("assessment belongs to another owner");
  // Submitting again returns the first submission and ignores the new result. This stands before
  // the check for an active attempt, because the first submission may have completed it.
  if (current.submission) return *current.submission;
  check_owner_and_status(db, current, owner);
  if (!is_fully_answered(current)) {
    throw Refusal("answer or explicitly skip every item before submitting");
  }

  Submission submission{current.revision, current.responses, result, time::rfc3339(now)};
  // No columns are named, so the values must keep the table's own order.
  db.run("INSERT INTO assessment_submissions VALUES (?1, ?2, ?3, ?4, ?5)", current.id,
         current.revision, json::write(current.responses), json::write(result),
         submission.submitted_at);
  if (afterwards == Afterwards::Complete) complete(db, current.attempt_id, now);
  return submission;
}

void finish_attempt(Connection& db, const Owner& owner, std::string_view attempt_id, Instant now) {
  Transaction write{db, Transaction::Mode::Join};
  const auto status =
      db.one<AttemptStatus>(status_of_owned_attempt, attempt_id, owner.kind, owner.key);
  // Finishing twice is no error, and the first finishing time stays.
  if (status == AttemptStatus::Completed) return;
  if (status != AttemptStatus::Active) throw Refusal("assessment is no longer active");

  // Only the round with the highest ordinal counts: with round 1 submitted and round 2 open, this
  // is false. It is false for an attempt without rounds too.
  const bool submitted = db.exists(R"sql(
      SELECT 1 FROM assessment_submissions WHERE round_id =
        (SELECT id FROM assessment_rounds WHERE attempt_id = ?1 ORDER BY ordinal DESC LIMIT 1))sql",
                                   attempt_id);
  if (!submitted) throw Refusal("submit the current round before finishing");
  complete(db, attempt_id, now);
  write.commit();
}

}  // namespace reva::domain::assessments
