#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"

namespace reva::research {

/// From an answer of MDN's search, the addresses of the documents that fit the query, best first.
std::vector<std::string> relevant_mdn_documents(const Json& answer, std::string_view query,
                                                std::size_t limit);

}  // namespace reva::research
