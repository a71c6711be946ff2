/*
 * Builds the ordered list of schema migrations from texts embedded in the program, and computes
 * the checksum that ties a migration to its texts. The list is made on the first call of `all` and
 * shared by later calls. A script's file is found from its version and name, so the three must
 * agree.
 */
#include "base/crypto.hpp"
#include "base/embedded.hpp"
#include "storage/config.hpp"
#include "storage/migrations.hpp"
#include "storage/migrations/legacy_v1.hpp"
#include "storage/setting_values.hpp"

namespace reva::storage::migrations {
namespace {

// The quizzes of the desk before the shared assessments, which their migration leaves in config as
// history that nothing may change.
const auto quiz_rounds =
    db::Setting::prefix("quiz_round:", db::Archived::Carried, db::values::json);
const auto quiz_results =
    db::Setting::prefix("quiz_result:", db::Archived::Carried, db::values::json);
const auto pending_answers =
    db::Setting::prefix("pending_answers:", db::Archived::Carried, db::values::json);

std::string_view piece(std::string_view name) {
  return embedded::file(fmt::format("src/storage/migrations/{}", name));
}

// The work is spread over several scripts and the code that picks between them, so that code's own
// source is a piece too.
Migration baseline() {
  return {
      1,
      "legacy_baseline",
      {piece("001_legacy_baseline.sql"), piece("001_legacy_columns.json"),
       piece("001_course_sources.sql"), piece("001_exercise_owners.sql"), piece("legacy_v1.cpp")},
      legacy_v1::apply};
}

Migration script(std::uint32_t version, std::string_view name) {
  // Version 2 with "enrollment_paths" reads 002_enrollment_paths.sql. The lambda keeps a view of
  // the text, not a copy.
  const auto sql = piece(fmt::format("{:03}_{}.sql", version, name));
  return {version, name, {sql}, [sql](Connection& db) { db.run_script(sql); }};
}

}  // namespace

std::string Migration::checksum() const {
  // Each piece follows its length, as eight big-endian bytes.
  std::string framed;
  // Without the lengths, the pieces "ab", "c" and "a", "bc" would give the same checksum.
  for (const auto text : pieces) {
    for (int shift = 56; shift >= 0; shift -= 8) {
      // The cast keeps the lowest byte of the shifted length: 300 gives six zero bytes, then 1 and
      // 44.
      framed += static_cast<char>(std::uint64_t{text.size()} >> shift);
    }
    framed += text;
  }
  return crypto::sha256_hex(framed);
}

std::span<const Migration> all() {
  // Only ever append to this list.
  static const Migration list[] = {
      baseline(),
      script(2, "enrollment_paths"),
      script(3, "shared_assessments"),
      script(4, "agent_calls"),
      script(5, "class_tutors"),
      script(6, "study_sessions"),
      script(7, "primary_identity"),
      script(8, "check_evidence"),
      script(9, "occurrences"),
      script(10, "day_durations"),
      script(11, "execution_log"),
      script(12, "day_starts"),
      script(13, "custom_courses"),
      script(14, "custom_banks"),
      script(15, "custom_checks"),
      script(16, "course_banks"),
      script(17, "lesson_audio"),
      script(18, "agent_usage"),
      script(19, "summaries"),
      script(20, "study_history"),
      script(21, "lesson_slots"),
      script(22, "study_counts"),
      script(23, "lesson_tutor"),
  };
  return list;
}

}  // namespace reva::storage::migrations
