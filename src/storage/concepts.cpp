#include "storage/concepts.hpp"

namespace reva::db {

Concept Concept::from_row(const Row& row) {
  Concept topic;
  std::string brief_json;
  row.read(topic.id, topic.slug, topic.title, topic.category, topic.weight, topic.times_picked,
           topic.last_picked_date, topic.tier, topic.focus, brief_json);
  topic.brief = json::try_read<CurriculumBrief>(brief_json).value_or(CurriculumBrief{});
  return topic;
}

std::optional<Concept> get_concept(Connection& db, std::int64_t id) {
  return db.first<Concept>(fmt::format("SELECT {} FROM concepts WHERE id = ?1", Concept::columns),
                           id);
}

std::vector<Concept> all_concepts(Connection& db, std::string_view focus) {
  return db.all<Concept>(
      fmt::format("SELECT {} FROM concepts WHERE active = 1 AND focus = ?1 ORDER BY title",
                  Concept::columns),
      focus);
}

}  // namespace reva::db
