/*
 * Turns one query into a provider's web request and its JSON answer into a bounded list of
 * results. `search` packs its arguments into a `Question` and picks a provider function, which
 * builds the request, sends it through `reach`, has `answer_of` check the status and parse the
 * body, and hands the items to `hits` with a callback for the snippet and engine. Connection
 * failures, refused statuses and unreadable JSON come out as `Refusal`. Nothing is kept between
 * calls.
 */
#include "research/search.hpp"

#include <algorithm>

#include "base/credentials.hpp"
#include "base/error.hpp"
#include "base/incoming.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "research/client.hpp"
#include "system/services.hpp"

namespace reva::search {
namespace {

constexpr std::size_t max_hits = 20;
constexpr std::size_t max_filtered_hosts = 3;
constexpr std::size_t max_url_chars = 2048;
constexpr std::size_t max_title_chars = 300;
constexpr std::size_t max_snippet_chars = 500;
constexpr std::size_t max_engine_chars = 40;

// The query and hosts are borrowed from the caller of `search`, so a `Question` must not outlive
// that call.
struct Question {
  std::string_view query;
  std::span<const std::string> hosts;
  std::size_t count;
  std::stop_token stop;
};

struct TavilyBody {
  std::string query;
  std::size_t max_results;
  std::string api_key;
  std::vector<std::string> include_domains;

  // With no hosts the field is left out of the body instead of being sent as an empty list.
  static constexpr json::Rules json_rules{.omitted_if_empty = "include_domains"};
};
BOOST_DESCRIBE_STRUCT(TavilyBody, (), (query, max_results, api_key, include_domains))

std::string site_query(const Question& question) {
  if (question.hosts.empty()) return std::string{question.query};
  // The query `raii` with hosts `a` and `b` becomes `raii (site:a OR site:b)`: the format writes
  // the first `site:` and the join the others. Hosts past the third are dropped.
  const auto hosts = question.hosts.first(std::min(question.hosts.size(), max_filtered_hosts));
  return fmt::format("{} (site:{})", question.query, text::join(hosts, " OR site:"));
}

/// Brave marks words up inside a sentence, so unlike a page's tags these leave no space behind.
std::string strip_inline_tags(std::string_view marked_up) {
  std::string plain;
  bool in_tag = false;
  for (const char c : marked_up) {
    if (c == '<' || c == '>') {
      in_tag = c == '<';
    } else if (!in_tag) {
      plain += c;
    }
  }
  return plain;
}

/// A hit's text as the learner may be shown it: it is a server's words, cleaned of the desk's
/// secrets before it is cut. `plain` takes out what the provider marks up first, so that no mark
/// splits a secret.
std::string field(const Json& hit, std::string_view path, std::size_t max_chars,
                  std::string (*plain)(std::string_view) = nullptr) {
  auto value = text::collapse_whitespace(json::text_at(hit, path).value_or(""));
  if (plain) value = plain(value);
  return std::string{text::first_chars(incoming::work(value), max_chars)};
}

// Only `http::Error` is reworded as a `Refusal`; other exceptions pass through unchanged. A
// response is returned whatever its status, which is left to the caller to judge.
http::Response reach(const http::Request& request, std::string_view complaint) {
  try {
    return http::send(request);
  } catch (const http::Error& error) {
    throw Refusal("{}: {}", complaint, error.what());
  }
}

/// What a refusal by a provider means for the learner, with the status it gave.
std::string refusal_of(std::string_view provider, const http::Response& response) {
  const auto status = response.status_text();
  if (response.status == 401 || response.status == 403 || response.status == 422) {
    return fmt::format("{} did not accept the key: check it, or paste it again (it answered {}).",
                       provider, status);
  }
  if (response.status == 429) {
    return fmt::format("{} has had too many searches for now: try again later (it answered {}).",
                       provider, status);
  }
  if (response.status >= 500) {
    return fmt::format("{} had a problem of its own: try again later (it answered {}).", provider,
                       status);
  }
  return fmt::format("{} answered {}", provider, status);
}

// The status is judged before the body is parsed, so an error page that is not JSON is reported by
// its status.
Json answer_of(std::string_view provider, const http::Response& response) {
  if (!response.ok()) throw Refusal(refusal_of(provider, response));
  try {
    return json::parse(response.body);
  } catch (const json::Error& error) {
    throw Refusal("{} returned unreadable JSON: {}", provider, error.what());
  }
}

/// `complete` adds what each provider keeps under a name of its own.
template <class Complete>
std::vector<SearchResult> hits(const Json::array_t& found, std::size_t count, Complete complete) {
  std::vector<SearchResult> results;
  for (const Json& hit : found) {
    // Counts the results kept, not the items seen: with a count of 2 and a first item that has no
    // URL, the second and third are returned. It also holds the limit where a provider sends more
    // than was wanted.
    if (results.size() == count) break;
    SearchResult result{.title = field(hit, "/title", max_title_chars),
                        .url = field(hit, "/url", max_url_chars)};
    if (result.url.empty()) continue;
    complete(results.emplace_back(std::move(result)), hit);
  }
  return results;
}

// `base` is joined to the path as it stands, so it must not end in a slash. It may hold a login,
// which is why the complaint shows it masked. The count is not sent; `hits` alone applies it.
std::vector<SearchResult> searxng(const std::string& base, const Question& question) {
  const auto query =
      http::form_encode({{"q", site_query(question)}, {"format", "json"}, {"safesearch", "0"}});
  const auto response = reach(research::web_request(base + "/search?" + query, question.stop),
                              "SearXNG could not be reached at " + mask_address(base));
  // Must come before `answer_of`, which would explain a 403 as a key that was not accepted, and no
  // key is sent here.
  if (response.status == 403) {
    throw Refusal(
        "SearXNG refused the JSON API (403). Enable `json` under search.formats in its "
        "settings.yml.");
  }
  const Json answer = answer_of("SearXNG", response);
  return hits(json::items_at(answer, "/results"), question.count,
              [](SearchResult& result, const Json& hit) {
                result.snippet = field(hit, "/content", max_snippet_chars);
                result.engine = field(hit, "/engine", max_engine_chars);
              });
}

// The key is checked before the request is built, so nothing is sent without one. It travels in a
// header, not in the URL.
std::vector<SearchResult> brave(const std::optional<std::string>& key, const Question& question) {
  if (!key) throw Refusal(std::string{no_brave_key});
  const auto query =
      http::form_encode({{"q", site_query(question)}, {"count", std::to_string(question.count)}});
  auto request = research::web_request(services::brave.origin() + "/res/v1/web/search?" + query,
                                       question.stop);
  request.headers.emplace_back("accept", "application/json");
  request.headers.emplace_back("x-subscription-token", *key);

  const Json answer =
      answer_of("Brave Search", reach(request, "Brave Search could not be reached"));
  return hits(json::items_at(answer, "/web/results"), question.count,
              [](SearchResult& result, const Json& hit) {
                result.snippet = field(hit, "/description", max_snippet_chars, strip_inline_tags);
                result.engine = "brave";
              });
}

// The hosts go into `include_domains`, so the query is sent without a `site:` filter and the limit
// of three hosts does not apply.
std::vector<SearchResult> tavily(const std::optional<std::string>& key, const Question& question) {
  if (!key) throw Refusal(std::string{no_tavily_key});
  auto request = research::web_request(services::tavily.origin() + "/search", question.stop);
  request.method = "POST";
  request.headers.emplace_back("content-type", "application/json");
  request.headers.emplace_back("authorization", "Bearer " + *key);
  request.body = json::write(TavilyBody{std::string{question.query},
                                        question.count,
                                        *key,
                                        {question.hosts.begin(), question.hosts.end()}});
  // The body holds the key too, and a redirect could carry it to another host.
  request.max_redirects = 0;

  const Json answer = answer_of("Tavily", reach(request, "Tavily could not be reached"));
  return hits(json::items_at(answer, "/results"), question.count,
              [](SearchResult& result, const Json& hit) {
                result.snippet = field(hit, "/content", max_snippet_chars);
                result.engine = "tavily";
              });
}

}  // namespace

std::vector<SearchResult> search(const SearchConfig& config, std::string_view query,
                                 std::span<const std::string> hosts, std::size_t count,
                                 const std::stop_token& stop) {
  // A count of 0 becomes 1 and a count of 50 becomes 20, so the provider functions can rely on the
  // range.
  const Question question{text::trim(query), hosts, std::clamp<std::size_t>(count, 1, max_hits),
                          stop};
  // Comes before the provider is chosen, so a blank query gives an empty list even where a key is
  // missing.
  if (question.query.empty()) return {};
  switch (config.provider) {
    case Provider::None: return {};
    case Provider::Searxng: return searxng(config.searxng_url, question);
    case Provider::Brave: return brave(config.brave_key, question);
    case Provider::Tavily: return tavily(config.tavily_key, question);
  }
  // Each provider returns above. A new one needs its own case, since reaching this line is
  // undefined behaviour.
  std::unreachable();
}

}  // namespace reva::search
