#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/record.hpp"

/// Wording that reads as if a machine wrote it. Code is never searched.
namespace reva::prose {

struct Tell {
  /// In lower case. A leading "^" means that it counts only at the start of a sentence.
  std::string pattern;
  /// One hard tell is too many; soft ones are counted together against the limit.
  bool hard = false;
};
BOOST_DESCRIBE_STRUCT(Tell, (), (pattern, hard))

struct Catalogue {
  std::size_t soft_limit = 0;
  std::vector<Tell> tells;
};
BOOST_DESCRIBE_STRUCT(Catalogue, (), (soft_limit, tells))

struct Hit {
  /// The tell without its anchor, or "emoji".
  std::string pattern;
  std::size_t count = 0;
  bool hard = false;

  bool operator==(const Hit&) const = default;
};

inline constexpr std::string_view objection_opening = "reads like a machine wrote it: ";

const Catalogue& catalogue();

/// Hard hits first, then the most frequent.
std::vector<Hit> hits(std::string_view markdown);
/// The offending tells as a list for a message; nothing when the text passes.
std::optional<std::string> report(std::string_view markdown);
/// The report as a request to the agent that wrote the text.
std::optional<std::string> objection(std::string_view markdown);

}  // namespace reva::prose
