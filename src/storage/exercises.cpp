/*
 * The draft, the completion mark and the reflection of an exercise share one row for each owner.
 * Either save can create that row, and on an existing one it changes only its own columns and the
 * time, so the two can come in any order. Reads only check that the owner is well formed, while
 * saves also require that its lesson still exists.
 */
#include "storage/exercises.hpp"

#include "base/text.hpp"
#include "storage/gone.hpp"

namespace reva::db {
namespace {

// The column and table names are formatted into the SQL text, so they must stay literals from
// `key_of`; the id is bound as a parameter.
struct OwnerKey {
  std::string_view column;
  std::int64_t id;
  std::string_view table;
};

OwnerKey key_of(const ExerciseOwner& owner) {
  // The two flags are equal both when neither id is set and when both are, so one comparison
  // refuses both cases.
  if (owner.course_id.has_value() == owner.classroom_session_id.has_value()) {
    throw Refusal("exercise owner must be exactly one of course or classroom session");
  }
  if (owner.course_id) return {"course_id", *owner.course_id, "courses"};
  return {"classroom_session_id", *owner.classroom_session_id, "classroom_sessions"};
}

/// The key of an owner that is still on the desk: a restore may have replaced the lesson that a
/// page still shows, and saves its work.
OwnerKey saved_key_of(Connection& db, const ExerciseOwner& owner) {
  const auto key = key_of(owner);
  if (!db.exists(fmt::format("SELECT 1 FROM {} WHERE id = ?1", key.table), key.id)) {
    throw lesson_gone();
  }
  return key;
}

}  // namespace

std::optional<std::string> get_exercise_draft(Connection& db, const ExerciseOwner& owner) {
  const auto [column, id, table] = key_of(owner);
  // A row that holds only a completion gives nothing here, just as a missing row does.
  return db.first<std::string>(
      fmt::format("SELECT draft FROM exercise_drafts WHERE {} = ?1 AND draft <> ''", column), id);
}

void save_exercise_draft(Connection& db, const ExerciseOwner& owner, std::string_view draft) {
  // The conflict clause needs a unique constraint on whichever owner column is filled in.
  static constexpr std::string_view upsert = R"sql(
    INSERT INTO exercise_drafts ({0}, draft, updated_at) VALUES (?1, ?2, datetime('now'))
    ON CONFLICT({0}) DO UPDATE SET draft = excluded.draft, updated_at = excluded.updated_at)sql";
  const auto [column, id, table] = saved_key_of(db, owner);
  db.run(fmt::format(upsert, column), id, draft);
}

ExerciseCompletion get_exercise_completion(Connection& db, const ExerciseOwner& owner) {
  const auto [column, id, table] = key_of(owner);
  const auto saved = db.first<ExerciseCompletion>(
      fmt::format("SELECT completed, reflection FROM exercise_drafts WHERE {} = ?1", column), id);
  // Work never saved reads as not completed, with an empty reflection.
  return saved.value_or(ExerciseCompletion{});
}

void save_exercise_completion(Connection& db, const ExerciseOwner& owner, bool completed,
                              std::string_view reflection) {
  static constexpr std::string_view upsert = R"sql(
    INSERT INTO exercise_drafts ({0}, completed, reflection, updated_at)
    VALUES (?1, ?2, ?3, datetime('now'))
    ON CONFLICT({0}) DO UPDATE
    SET completed = excluded.completed, reflection = excluded.reflection,
        updated_at = excluded.updated_at)sql";
  const auto [column, id, table] = saved_key_of(db, owner);
  db.run(fmt::format(upsert, column), id, completed, text::trim(reflection));
}

}  // namespace reva::db
