/*
 * Each function runs one SQL statement, so a caller that finishes preparing a lesson needs two in
 * order: `store_lesson` for the text, then `bind_lesson` to point the session at it.
 */
#include "domain/sessions/transitions.hpp"

#include "base/crypto.hpp"

namespace reva::domain::sessions {

void move_to(Connection& db, std::string_view id, Status status, std::string_view at) {
  // `finished_at` is written on every move: a final status sets it, and any other sets it to null.
  db.run(R"sql(
      UPDATE study_sessions
      SET status = ?2, revision = revision + 1, updated_at = ?3, finished_at = ?4
      WHERE id = ?1)sql",
         id, status, at, is_finished(status) ? std::optional{at} : std::nullopt);
}

void store_lesson(Connection& db, std::string_view id, std::string_view lesson_id,
                  std::string_view content_json, std::string_view at) {
  db.run(R"sql(
      INSERT INTO lesson_versions (id, session_id, content_json, fingerprint, created_at)
      VALUES (?1, ?2, ?3, ?4, ?5))sql",
         lesson_id, id, content_json, crypto::sha256_hex(content_json), at);
}

void bind_lesson(Connection& db, std::string_view id, std::string_view lesson_id,
                 std::string_view at) {
  db.run(R"sql(
      UPDATE study_sessions
      SET status = 'ready', lesson_version_id = ?2, revision = revision + 1, updated_at = ?3
      WHERE id = ?1)sql",
         id, lesson_id, at);
}

}  // namespace reva::domain::sessions
