#pragma once

#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "base/enums.hpp"

namespace reva::search {

inline constexpr std::string_view default_searxng_url = "http://127.0.0.1:8899";

enum class Provider { None, Searxng, Brave, Tavily };
BOOST_DESCRIBE_ENUM(Provider, None, Searxng, Brave, Tavily)

struct SearchConfig {
  std::string searxng_url{default_searxng_url};
  std::optional<std::string> brave_key;
  std::optional<std::string> tavily_key;
  Provider provider = Provider::None;
};

struct SearchResult {
  std::string title;
  std::string url;
  std::string snippet;
  std::string engine;
};
BOOST_DESCRIBE_STRUCT(SearchResult, (), (title, url, snippet, engine))

inline constexpr std::string_view no_brave_key = "No Brave Search key is set.";
inline constexpr std::string_view no_tavily_key = "No Tavily key is set.";

/// Asks the chosen provider for 1 to 20 hits, on `hosts` if any are given, their words cleaned of
/// the desk's secrets as a server's are. Finds nothing when search is off or the query blank; a
/// provider's failure is a `Refusal`.
std::vector<SearchResult> search(const SearchConfig& config, std::string_view query,
                                 std::span<const std::string> hosts, std::size_t count,
                                 const std::stop_token& stop);

}  // namespace reva::search
