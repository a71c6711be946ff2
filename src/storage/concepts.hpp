#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/brief.hpp"
#include "storage/sqlite.hpp"

namespace reva::db {

/// One topic of an engineering course.
struct Concept {
  std::int64_t id = 0;
  /// Unique over all courses.
  std::string slug;
  std::string title;
  std::string category;
  double weight = 1.0;
  std::int64_t times_picked = 0;
  std::optional<std::string> last_picked_date;
  /// From 0, the foundations, to 3.
  std::int64_t tier = 0;
  /// The id of its course.
  std::string focus;
  /// Never null; shared by every topic read with the same stored text. Empty when the stored one
  /// is damaged, so that damage never hides a topic.
  std::shared_ptr<const CurriculumBrief> brief;

  /// What a query selects first for its rows to be read as concepts.
  static constexpr std::string_view columns =
      "id, slug, title, category, weight, times_picked, last_picked_date, tier, focus, brief_json";
  static constexpr int column_count = std::ranges::count(columns, ',') + 1;
  static Concept from_row(const Row& row);
};

/// The slugs of a topic's stored `prereqs_json`, or nothing when the list cannot be read.
std::optional<std::vector<std::string>> read_prerequisites(std::string_view stored);

/// Finds inactive concepts too.
std::optional<Concept> get_concept(Connection& db, std::int64_t id);
/// The active concepts of a course, in the byte order of their titles.
std::vector<Concept> all_concepts(Connection& db, std::string_view focus);

}  // namespace reva::db
