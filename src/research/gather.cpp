/*
 * Collects up to a target number of source pages for one course. Candidates come from the primary
 * sources, then MDN, then the web search, each search running only while there are too few. They
 * are ranked, cut and fetched, and if sources are still missing, failed pages are tried again at
 * their fallback addresses. The steps share `candidates_` and `gathered_`, so their order in `run`
 * matters.
 */
#include "research/gather.hpp"

#include <algorithm>
#include <functional>

#include <fmt/core.h>

#include "base/error.hpp"
#include "base/lists.hpp"
#include "base/text.hpp"
#include "catalog/catalog.hpp"
#include "research/addresses.hpp"
#include "research/client.hpp"
#include "research/mdn.hpp"
#include "system/services.hpp"

namespace reva::research {
namespace {

/// Beyond the target, since some hits are off the hosts and some pages are dead.
constexpr std::size_t spare_search_results = 4;
constexpr std::size_t spare_fetches = 2;

// Holds the state of a single `gather` call. It keeps references to the researcher and the course,
// so it must not outlive them.
class Gathering {
 public:
  Gathering(const Researcher& researcher, const catalog::CourseDefinition& course,
            std::size_t target, std::stop_token stop)
      : researcher_(researcher), course_(course), target_(target), stop_(std::move(stop)) {}

  // Callable on an rvalue only, since it moves the result out and leaves the object spent.
  Gathered run(std::string_view topic, std::span<const std::string> primary_sources) && {
    for (const auto& url : primary_sources) {
      if (is_source_for(course_.id, text::trim(url))) candidates_.push_back(text::trimmed(url));
    }
    if (candidates_.size() < target_ && draws_on_mdn()) search_mdn(topic);
    if (candidates_.size() < target_) discover_web(topic);
    rank_candidates();
    fetch_all();
    if (wants_more()) fetch_replacements();
    return std::move(gathered_);
  }

 private:
  bool wants_more() const { return gathered_.sources.size() < target_; }

  bool draws_on_mdn() const {
    return lists::contains(course_.source_hosts, host_of(services::mdn.default_origin));
  }

  bool add_candidate(const std::string& url) {
    // The answer tells whether the address is new, which callers use to avoid crediting or
    // requesting it twice.
    if (lists::contains(candidates_, url)) return false;
    candidates_.push_back(url);
    return true;
  }

  void search_mdn(std::string_view topic) {
    const auto address = fmt::format("{}/api/v1/search?{}", services::mdn.origin(),
                                     http::form_encode({{"locale", "en-US"}, {"q", topic}}));
    try {
      const auto response = http::send(web_request(address, stop_));
      const auto answer = json::try_parse(response.body);
      if (!response.ok() || !answer) return;
      for (const auto& url : relevant_mdn_documents(*answer, topic, target_)) add_candidate(url);
    } catch (const http::Error&) {
      // This search is only a top-up, and the learner did not set it up: nothing to report.
    }
  }

  void discover_web(std::string_view topic) {
    try {
      const auto results =
          search::search(researcher_.search_config(), fmt::format("{} {}", topic, course_.label),
                         course_.source_hosts, target_ + spare_search_results, stop_);
      for (const auto& result : results) {
        // Results are held to the course's hosts here although the search is given them too. An
        // address that is already a candidate is not credited to the search.
        if (is_source_for(course_.id, result.url) && add_candidate(result.url)) {
          gathered_.suggested.push_back(result.url);
        }
      }
    } catch (const Refusal& failure) {
      // The failure is recorded and the gathering goes on with the candidates it has.
      gathered_.search_error = failure.what();
    }
  }

  void rank_candidates() {
    // Deeper paths go first, and the stable sort keeps primary sources ahead of search hits of
    // equal depth.
    std::ranges::stable_sort(candidates_, std::greater{}, path_specificity);
    auto with_path = lists::filter(candidates_, path_specificity);
    // Addresses without a path, such as a site's front page, are dropped only when the others can
    // fill the target. With a target of 3, at most 5 candidates are then left to fetch.
    if (with_path.size() >= target_) candidates_ = std::move(with_path);
    candidates_.resize(std::min(candidates_.size(), target_ + spare_fetches));
  }

  /// Whether the page became a source.
  bool accept(const Fetched& page) {
    if (!page.outcome) {
      gathered_.skipped.push_back({page.url, page.outcome.error()});
      return false;
    }
    // Spare fetches can succeed too. Once the target is met, such a page is dropped without being
    // listed as skipped.
    if (!wants_more()) return false;
    gathered_.sources.push_back(*page.outcome);
    return true;
  }

  void fetch_all() {
    const auto requests =
        lists::map(candidates_, [](const std::string& url) { return FetchRequest{url}; });
    for (const Fetched& page : researcher_.fetch_hinted(requests, stop_)) accept(page);
  }

  void fetch_replacements() {
    std::vector<FetchRequest> requests;
    std::map<std::string, std::string> dead_by_replacement;
    // This loop ends before anything is fetched, since `accept` may append to `skipped` and would
    // invalidate the iteration.
    for (const auto& dead : gathered_.skipped) {
      const auto replacement = fallback_source(dead.url);
      // Two dead pages can lead to the same manual page, and only the first of them requests it.
      if (!replacement || !add_candidate(replacement->url)) continue;
      requests.push_back({replacement->url, replacement->focus});
      dead_by_replacement[replacement->url] = dead.url;
    }
    for (const Fetched& page : researcher_.fetch_hinted(requests, stop_)) {
      if (accept(page)) {
        // `at` throws for an unknown key, so a page has to come back under the address it was
        // requested by.
        gathered_.substitutions.push_back({dead_by_replacement.at(page.url), page.url});
      }
    }
  }

  const Researcher& researcher_;
  const catalog::CourseDefinition& course_;
  const std::size_t target_;
  const std::stop_token stop_;
  std::vector<std::string> candidates_;
  Gathered gathered_;
};

}  // namespace

Gathered gather(const Researcher& researcher, std::string_view course_id, std::string_view topic,
                std::span<const std::string> primary_sources, std::size_t target,
                const std::stop_token& stop) {
  const auto* course = catalog::course(course_id);
  // An unknown course has no source hosts to draw on, so the result is empty and nothing is
  // fetched.
  if (course == nullptr) return {};
  return Gathering{researcher, *course, target, stop}.run(topic, primary_sources);
}

}  // namespace reva::research
