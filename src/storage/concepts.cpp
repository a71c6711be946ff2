#include "storage/concepts.hpp"

#include <unordered_map>

namespace reva::db {
namespace {

/// Every view of the classroom reads all topics of all classes, and parsing their briefs each time
/// would be most of its cost. Briefs are remembered by their text, so none can be out of date.
const CurriculumBrief& parsed_brief(const std::string& text) {
  static Guarded<std::unordered_map<std::string, CurriculumBrief>> parsed;
  const auto known = parsed.lock();
  const auto [entry, is_new] = known->try_emplace(text);
  if (is_new) entry->second = json::try_read<CurriculumBrief>(text).value_or(CurriculumBrief{});
  return entry->second;
}

}  // namespace

Concept Concept::from_row(const Row& row) {
  Concept topic;
  std::string brief_json;
  row.read(topic.id, topic.slug, topic.title, topic.category, topic.weight, topic.times_picked,
           topic.last_picked_date, topic.tier, topic.focus, brief_json);
  topic.brief = parsed_brief(brief_json);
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
