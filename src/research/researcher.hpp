#pragma once

#include <chrono>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "base/guarded.hpp"
#include "research/readable.hpp"
#include "research/search.hpp"

namespace reva::research {

/// A fetched page, cut down for a prompt.
struct ResearchSource {
  /// The address that was asked for, wherever it led.
  std::string url;
  std::string title;
  /// The host of `url`.
  std::string publisher;
  std::string excerpt;
  /// Of the whole page, not of the excerpt.
  std::size_t words = 0;
};

struct FetchRequest {
  std::string url;
  /// What the excerpt should start near.
  std::optional<std::string> focus;
};

struct Fetched {
  /// Exactly as it was given.
  std::string url;
  /// The source, or one line that says why there is none.
  std::expected<ResearchSource, std::string> outcome;
};

/// Fetches documentation from the courses' source hosts. Copies share one page cache and one
/// search configuration.
class Researcher {
 public:
  using Clock = std::chrono::steady_clock;

  void set_search(search::SearchConfig config) const;
  search::SearchConfig search_config() const;

  /// Fetches all at once and answers in the same order. Throws only `Stopped`.
  std::vector<Fetched> fetch_hinted(const std::vector<FetchRequest>& requests,
                                    const std::stop_token& stop) const;
  /// Whether a link leads anywhere, on whatever host.
  bool url_resolves(std::string_view url, const std::stop_token& stop) const;

  void store(std::string url, Readable page, Clock::time_point now = Clock::now()) const;
  /// The page, if it was stored less than six hours ago.
  std::optional<Readable> cached(std::string_view url, Clock::time_point now = Clock::now()) const;

 private:
  struct CachedDocument {
    Readable page;
    Clock::time_point fetched_at;
  };

  struct Shared {
    Guarded<std::map<std::string, CachedDocument, std::less<>>> cache;
    Guarded<search::SearchConfig> search;
  };

  ResearchSource fetch(const FetchRequest& request, const std::stop_token& stop) const;

  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace reva::research
