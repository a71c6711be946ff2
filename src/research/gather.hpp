#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "research/researcher.hpp"

namespace reva::research {

struct Gathered {
  struct Skipped {
    std::string url;
    std::string reason;
  };

  struct Substitution {
    std::string dead;
    std::string replacement;
  };

  std::vector<ResearchSource> sources;
  std::vector<Skipped> skipped;
  std::vector<Substitution> substitutions;
  /// The candidates that the web search added.
  std::vector<std::string> suggested;
  std::optional<std::string> search_error;
};

/// Retrieves up to `target` pages on a topic from the course's source hosts: its primary sources,
/// topped up from MDN's search and the web search. Throws only `Stopped`.
Gathered gather(const Researcher& researcher, std::string_view course_id, std::string_view topic,
                std::span<const std::string> primary_sources, std::size_t target,
                const std::stop_token& stop);

}  // namespace reva::research
