#include "storage/concepts.hpp"

#include <unordered_map>

namespace reva::db {
namespace {

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    return std::hash<std::string_view>{}(text);
  }
};

/// What stored course content reads as, remembered by its bytes, one memory for each type: every
/// view of the classroom reads all topics of all classes, and parsing their briefs and
/// prerequisites each time would be most of its cost. Nothing remembered can be out of date, and
/// only a new text of the course's adds to it.
template <class T, class Read>
T remembered(std::string_view stored, Read read) {
  static Guarded<std::unordered_map<std::string, T, TextHash, std::equal_to<>>> memory;
  const auto known = memory.lock();
  auto entry = known->find(stored);
  if (entry == known->end()) entry = known->emplace(stored, read(stored)).first;
  return entry->second;
}

/// Bytes that are not valid UTF-8 do not parse either.
std::shared_ptr<const CurriculumBrief> parsed_brief(std::string_view stored) {
  return remembered<std::shared_ptr<const CurriculumBrief>>(stored, [](std::string_view text) {
    return std::make_shared<const CurriculumBrief>(
        json::try_read<CurriculumBrief>(text).value_or(CurriculumBrief{}));
  });
}

}  // namespace

Concept Concept::from_row(const Row& row) {
  Concept topic;
  row.read(topic.id, topic.slug, topic.title, topic.category, topic.weight, topic.times_picked,
           topic.last_picked_date, topic.tier, topic.focus);
  topic.brief = parsed_brief(row.bytes(column_count - 1));
  return topic;
}

std::optional<std::vector<std::string>> read_prerequisites(std::string_view stored) {
  using Slugs = std::vector<std::string>;
  return remembered<std::optional<Slugs>>(stored, json::try_read<Slugs>);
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
