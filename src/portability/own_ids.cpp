/*
 * Checks the ids in four columns of a restored database, stripping the prefix a column demands
 * before testing the form, and throws at the first id that fails.
 */
#include "portability/own_ids.hpp"

#include <algorithm>

#include "base/error.hpp"
#include "base/text.hpp"
#include "portability/identifiers.hpp"

namespace reva::domain::portability {
namespace {

constexpr std::size_t longest_id_chars = 80;
constexpr std::string_view own_class_prefix = "custom-";

struct IdColumn {
  std::string_view table;
  std::string_view column;
  std::string_view prefix;
};

constexpr IdColumn id_columns[] = {
    {"classes", "id", ""},
    {"classes", "course_id", ""},
    {"custom_courses", "id", own_class_prefix},
    {"study_sessions", "id", ""},
};

}  // namespace

bool is_own_id(std::string_view id) {
  return !id.empty() && id.size() <= longest_id_chars && ascii::is_alnum(id.front()) &&
         std::ranges::all_of(
             id, [](char c) { return ascii::is_lower(c) || ascii::is_digit(c) || c == '-'; });
}

void refuse_foreign_ids(Connection& db) {
  for (const auto& [table, column, prefix] : id_columns) {
    // A null becomes the empty text, which `is_own_id` refuses, so a row without an id fails like
    // a malformed one.
    const auto ids = db.all<std::string>(
        fmt::format("SELECT COALESCE(CAST({} AS TEXT), '') FROM {} ORDER BY rowid",
                    identifier(column), identifier(table)));
    const auto foreign = std::ranges::find_if(ids, [&](std::string_view id) {
      // The prefix must be there and does not count towards the 80: "custom-abc" is tested as
      // "abc", while "custom-" leaves nothing and is refused.
      const auto rest = text::strip_prefix(id, prefix);
      return !rest || !is_own_id(*rest);
    });
    if (foreign == ids.end()) continue;
    throw Refusal(
        "this archive holds an id this desk never makes, in row {} of {}; nothing was changed",
        foreign - ids.begin() + 1, table);
  }
}

}  // namespace reva::domain::portability
