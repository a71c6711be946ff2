#include "storage/concepts.hpp"

#include "storage/remembered.hpp"

namespace reva::db {
namespace {

/// Every view of the classroom reads all topics of all classes, and parsing their briefs and
/// prerequisites each time would be most of its cost: they are remembered, and only a new text of
/// the course's adds to what is. Bytes that are not valid UTF-8 do not parse either.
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
