#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "base/text.hpp"

namespace reva::domain::portability {

/// A table or column in a statement. Names come from this database's own description alone,
/// never from an archive.
inline std::string identifier(std::string_view name) { return fmt::format("\"{}\"", name); }

inline std::string column_list(const std::vector<std::string>& columns) {
  std::vector<std::string> names;
  for (const auto& column : columns) names.push_back(identifier(column));
  return text::join(names, ", ");
}

}  // namespace reva::domain::portability
