#include "storage/exercises.hpp"

#include "base/text.hpp"

namespace reva::db {
namespace {

struct OwnerKey {
  std::string_view column;
  std::int64_t id;
};

OwnerKey key_of(const ExerciseOwner& owner) {
  if (owner.course_id.has_value() == owner.classroom_session_id.has_value()) {
    throw Refusal("exercise owner must be exactly one of course or classroom session");
  }
  if (owner.course_id) return {"course_id", *owner.course_id};
  return {"classroom_session_id", *owner.classroom_session_id};
}

}  // namespace

std::optional<std::string> get_exercise_draft(Connection& db, const ExerciseOwner& owner) {
  const auto [column, id] = key_of(owner);
  return db.first<std::string>(
      fmt::format("SELECT draft FROM exercise_drafts WHERE {} = ?1 AND draft <> ''", column), id);
}

void save_exercise_draft(Connection& db, const ExerciseOwner& owner, std::string_view draft) {
  static constexpr std::string_view upsert = R"sql(
    INSERT INTO exercise_drafts ({0}, draft, updated_at) VALUES (?1, ?2, datetime('now'))
    ON CONFLICT({0}) DO UPDATE SET draft = excluded.draft, updated_at = excluded.updated_at)sql";
  const auto [column, id] = key_of(owner);
  db.run(fmt::format(upsert, column), id, draft);
}

ExerciseCompletion get_exercise_completion(Connection& db, const ExerciseOwner& owner) {
  const auto [column, id] = key_of(owner);
  const auto saved = db.first<ExerciseCompletion>(
      fmt::format("SELECT completed, reflection FROM exercise_drafts WHERE {} = ?1", column), id);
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
  const auto [column, id] = key_of(owner);
  db.run(fmt::format(upsert, column), id, completed, text::trim(reflection));
}

}  // namespace reva::db
