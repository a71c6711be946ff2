/*
 * Opens graded attempts for an owner and reads them back from SQLite as whole records. Starting
 * checks the owner, then either hands back the newest round of the open attempt or inserts an
 * attempt and has the first round appended to it. A round is written as two rows, the frozen
 * questions and the answer sheet beside them, and reading joins the two again and adds the
 * submission if there is one. Whether a round may be added, and under which ordinal, is settled
 * from the stored rows within the write transaction.
 */
#include <set>

#include "base/crypto.hpp"
#include "base/text.hpp"
#include "domain/assessments/engine.hpp"
#include "storage/gone.hpp"

namespace reva::domain::assessments {
namespace {

constexpr std::size_t max_items = 256;
// Counted in bytes, not characters: an ID of 100 two-byte UTF-8 letters just fits.
constexpr std::size_t max_item_id_bytes = 200;

// Gives a query that finds a row only if the owner can be assessed. A class need only exist, while
// a draft or study session must also be in one of the listed states.
std::string_view availability_query(OwnerKind kind) {
  switch (kind) {
    case OwnerKind::LegacyPrimary: return "SELECT 1 FROM sessions WHERE date = ?1";
    case OwnerKind::EnrollmentDraft:
      return "SELECT 1 FROM enrollment_drafts WHERE id = ?1 AND status = 'draft'";
    case OwnerKind::Class: return "SELECT 1 FROM classes WHERE id = ?1";
    case OwnerKind::StudySession:
      return "SELECT 1 FROM study_sessions WHERE id = ?1 AND status IN ('ready','active','paused')";
  }
  std::unreachable();
}

void check_definition(std::string_view rubric_version, const std::vector<Item>& items) {
  // The limit is inclusive: 256 items pass and 257 are refused.
  if (items.size() > max_items || text::is_blank(rubric_version)) {
    throw Refusal("invalid assessment round definition");
  }
  // Holds views into the caller's items, not copies, so the set must not outlive them. A failed
  // insert is what reveals a duplicate ID.
  std::set<std::string_view> seen;
  for (const Item& item : items) {
    if (item.id.empty() || item.id.size() > max_item_id_bytes || !seen.insert(item.id).second) {
      throw Refusal("assessment item IDs must be nonempty and unique");
    }
  }
}

// Gives 1 for an attempt without rounds, and 3 if round 2 is the newest and submitted. A completed
// or abandoned attempt takes no further round.
std::int64_t next_ordinal(Connection& db, std::string_view attempt_id) {
  const auto status =
      db.one<AttemptStatus>("SELECT status FROM assessment_attempts WHERE id = ?1", attempt_id);
  if (status != AttemptStatus::Active) throw Refusal("assessment is already terminal");

  const auto newest = db.first<std::pair<std::int64_t, bool>>(R"sql(
      SELECT ordinal, EXISTS(SELECT 1 FROM assessment_submissions s WHERE s.round_id = r.id)
      FROM assessment_rounds r WHERE attempt_id = ?1 ORDER BY ordinal DESC LIMIT 1)sql",
                                                              attempt_id);
  if (!newest) return 1;
  const auto [ordinal, submitted] = *newest;
  if (!submitted) throw Refusal("submit the current round before creating a follow-up");
  return ordinal + 1;
}

// Compares the request with the first round but returns the last one. Follow-up rounds may carry
// other items, so a caller that repeats the original definition while round 2 is the newest still
// matches and gets round 2.
Round resume(const Attempt& attempt, const Json& context, std::string_view rubric_version,
             const std::vector<Item>& items) {
  if (attempt.rounds.empty()) throw Refusal("assessment has no frozen round");
  const Round& first = attempt.rounds.front();
  if (!json::same(attempt.context, context) || first.rubric_version != rubric_version ||
      !json::same(first.items, items)) {
    throw Refusal("an assessment is already in progress; resume its frozen version");
  }
  return attempt.rounds.back();
}

std::optional<Submission> read_submission(Connection& db, std::string_view round_id) {
  using Columns =
      std::tuple<std::uint32_t, db::JsonText<Responses>, db::JsonText<Json>, std::string>;
  auto row = db.first<Columns>(R"sql(
      SELECT answer_revision, responses_json, result_json, submitted_at
      FROM assessment_submissions WHERE round_id = ?1)sql",
                               round_id);
  if (!row) return std::nullopt;
  auto& [revision, responses, result, submitted_at] = *row;
  return Submission{revision, std::move(responses.value), std::move(result.value), submitted_at};
}

}  // namespace

void validate_owner(Connection& db, const Owner& owner) {
  if (!db.exists(availability_query(owner.kind), owner.key)) {
    throw Refusal("assessment owner is unavailable");
  }
}

Round start(Connection& db, const Owner& owner, Purpose purpose, const Json& context,
            std::string_view rubric_version, const std::vector<Item>& items, Instant now) {
  Transaction write{db, Transaction::Mode::Join};
  validate_owner(db, owner);
  // The early return leaves without a commit, as nothing has been written by then.
  if (const auto open = latest(db, owner, purpose); open && open->status == AttemptStatus::Active) {
    return resume(*open, context, rubric_version, items);
  }

  const std::string id = crypto::identifier("assessment");
  db.run(R"sql(
      INSERT INTO assessment_attempts(id, owner_kind, owner_key, purpose, context_json, status,
                                      created_at)
      VALUES (?1, ?2, ?3, ?4, ?5, 'active', ?6))sql",
         id, owner.kind, owner.key, purpose, json::write(context), time::rfc3339(now));
  // Shares the transaction with the insert above. If the definition is refused here, the commit
  // below is not reached, so this call does not commit an attempt without a round.
  Round first = append_round(db, id, rubric_version, items, now);
  write.commit();
  return first;
}

Round append_round(Connection& db, std::string_view attempt_id, std::string_view rubric_version,
                   const std::vector<Item>& items, Instant now) {
  check_definition(rubric_version, items);
  Transaction write{db, Transaction::Mode::Join};
  const std::string id = crypto::identifier("round");
  const std::string created_at = time::rfc3339(now);
  db.run(R"sql(
      INSERT INTO assessment_rounds(id, attempt_id, ordinal, rubric_version, items_json, created_at)
      VALUES (?1, ?2, ?3, ?4, ?5, ?6))sql",
         id, attempt_id, next_ordinal(db, attempt_id), rubric_version, json::write(items),
         created_at);
  // Every round needs this row from the start, at revision 0 with no answers: `round` uses an
  // inner join and would not find the round without it. The values go by position, so they depend
  // on the column order of the table.
  db.run("INSERT INTO assessment_work VALUES (?1, 0, '{}', ?2)", id, created_at);
  Round created = round(db, id);
  write.commit();
  return created;
}

Round round(Connection& db, std::string_view round_id) {
  using Columns =
      std::tuple<std::string, std::uint32_t, std::string, db::JsonText<std::vector<Item>>,
                 std::uint32_t, db::JsonText<Responses>>;
  auto found = db.first<Columns>(R"sql(
      SELECT r.attempt_id, r.ordinal, r.rubric_version, r.items_json, w.revision, w.responses_json
      FROM assessment_rounds r JOIN assessment_work w ON w.round_id = r.id WHERE r.id = ?1)sql",
                                 round_id);
  // Reached if the round itself is missing, and also if only its work row is.
  if (!found) throw db::check_gone();
  auto& [attempt_id, ordinal, rubric_version, items, revision, responses] = *found;
  return {.id = std::string{round_id},
          .attempt_id = std::move(attempt_id),
          .ordinal = ordinal,
          .rubric_version = std::move(rubric_version),
          .items = std::move(items.value),
          .revision = revision,
          .responses = std::move(responses.value),
          .submission = read_submission(db, round_id)};
}

std::optional<Attempt> latest(Connection& db, const Owner& owner, Purpose purpose) {
  // By insertion, not by time: the clock can be set back.
  auto row = db.first<std::tuple<std::string, db::JsonText<Json>, AttemptStatus>>(
      R"sql(
      SELECT id, context_json, status FROM assessment_attempts
      WHERE owner_kind = ?1 AND owner_key = ?2 AND purpose = ?3 ORDER BY rowid DESC LIMIT 1)sql",
      owner.kind, owner.key, purpose);
  if (!row) return std::nullopt;

  auto& [id, context, status] = *row;
  // The id is copied, not moved, because the query below still needs it.
  Attempt attempt{id, owner, purpose, std::move(context.value), status};
  for (const auto& round_id : db.all<std::string>(
           "SELECT id FROM assessment_rounds WHERE attempt_id = ?1 ORDER BY ordinal", id)) {
    // Ascending ordinals make `rounds.back()` the newest round, which `resume` relies on.
    attempt.rounds.push_back(round(db, round_id));
  }
  return attempt;
}

}  // namespace reva::domain::assessments
