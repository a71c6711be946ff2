#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/brief.hpp"
#include "storage/sqlite.hpp"

namespace reva::db {

/// One entry of a seed list.
struct SeedConcept {
  std::string slug;
  std::string title;
  std::string category;
  std::int64_t tier = 0;
  /// Slugs of the same list and course, of this tier or a lower one.
  std::vector<std::string> prereqs;
  /// The earliest seeds had only this course and did not name it.
  std::string focus = "system-design";
  CurriculumBrief curriculum;

  static constexpr json::Rules json_rules{.defaulted = "tier prereqs focus curriculum"};
};
BOOST_DESCRIBE_STRUCT(SeedConcept, (), (slug, title, category, tier, prereqs, focus, curriculum))

/// The topics of the built-in engineering courses, as a JSON array of `SeedConcept`.
std::string_view built_in_seed();

/// Checks a whole seed list, then writes all of it or nothing, and returns how many concepts are
/// new. A known slug keeps its id and its statistics; nothing is ever deleted. The writes join
/// the caller's transaction if there is one.
std::size_t seed_concepts(Connection& db, std::string_view seed_json);

}  // namespace reva::db
