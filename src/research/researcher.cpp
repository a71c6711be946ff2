/*
 * Fetches pages from allowed sources and cuts excerpts from them for prompts. `fetch` asks the
 * cache first; on a miss `read_page` checks the address, downloads, decodes and extracts the page,
 * and `store` keeps its full text, so that each request can have an excerpt for its own focus. A
 * page that cannot be used is reported by a thrown Refusal, which `fetch_hinted` turns into that
 * address's answer. The search settings and the cache sit behind `shared_`, which is why const
 * methods can change them.
 */
#include "research/researcher.hpp"

#include <algorithm>

#include "base/error.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "research/addresses.hpp"
#include "research/client.hpp"
#include "research/excerpt.hpp"
#include "system/outward.hpp"
#include "system/tasks.hpp"

namespace reva::research {
namespace {

constexpr std::chrono::hours freshness{6};
constexpr std::size_t max_page_chars = 600'000;
// A character takes at most four bytes in UTF-8, so the byte limit never cuts valid text before
// the character limit does.
constexpr std::size_t max_page_bytes = 4 * max_page_chars;
constexpr std::size_t min_page_words = 120;
constexpr std::size_t max_excerpt_words = 700;

/// A page that goes into a prompt comes from a source host, and over https, at every hop.
void require_source(const std::string& url, const std::string& hop) {
  const auto address = http::Url::parse(text::trim(hop));
  const bool is_secure = address && (address->scheme == "https" || http::is_web_stand_in(*address));
  // Both branches make the same two tests and differ only in wording: the first speaks of the
  // address asked for, the second of one it redirected to.
  if (hop == url) {
    if (!is_credible_source(url)) throw Refusal("{} is not on the credible-source allowlist", url);
    if (!is_secure) throw Refusal("{} is not read: sources are read over https only", url);
  } else {
    if (!is_credible_source(hop)) throw Refusal("{} redirected off the allowlist to {}", url, hop);
    if (!is_secure) throw Refusal("{} redirected to {}, which is not https", url, hop);
  }
}

http::Response download(const std::string& url, const std::stop_token& stop) {
  std::string body;
  auto request = web_request(normalize_fetch_url(url), stop);
  request.max_body_bytes = max_page_bytes;
  request.outward_only = true;
  // `read_page` has checked the first address only; each redirect target is checked here, and a
  // Refusal turns it down.
  request.on_redirect = [&](const std::string& target) { require_source(url, target); };
  // Gathered outside the response so that, when the transfer throws, the handler can tell a page
  // that never began from one that broke off.
  request.on_chunk = [&](const http::Response&, std::string_view chunk) { body += chunk; };
  try {
    auto response = http::send(request);
    response.body = std::move(body);
    return response;
  } catch (const http::Error& error) {
    if (body.empty()) throw Refusal("{} could not be fetched: {}", url, error.what());
    throw Refusal("{} body could not be read: {}", url, error.what());
  }
}

/// Empty when the header is missing or garbled.
std::string content_type_of(const http::Response& response) {
  const auto type = response.header("content-type").value_or("");
  const auto is_visible = [](char c) { return c == '\t' || (c >= ' ' && c <= '~'); };
  // A header with control or non-ASCII characters counts as missing, which also keeps it out of
  // the refusal message in `read_body`.
  return std::ranges::all_of(type, is_visible) ? text::ascii_lower(type) : "";
}

Readable read_body(const std::string& url, const http::Response& response) {
  const auto type = content_type_of(response);
  // Refuses "application/pdf", for example, but lets a missing type through; the content then
  // decides how it is read.
  if (!type.empty() && !type.contains("html") && !type.contains("text") &&
      !type.contains("markdown")) {
    throw Refusal("{} is not a readable document ({})", url, type);
  }
  // A NUL would end the prompt of a tutor that takes it as an argument.
  const auto decoded = text::replace_all(unicode::lossy(response.body), std::string_view{"\0", 1},
                                         unicode::encode(std::u32string{unicode::replacement}));
  // Cut after decoding and by characters, so the cut cannot split one.
  const auto body = text::first_chars(decoded, max_page_chars);
  // A stated type wins over the content: "text/plain" is read as plain text even if it contains
  // "<html".
  const bool is_html =
      type.empty() ? text::ascii_lower(body).contains("<html") : type.contains("html");
  return is_html ? extract_readable(body) : read_plain(body);
}

Readable read_page(const std::string& url, const std::stop_token& stop) {
  // Comes before the download, so a refused address is never contacted.
  require_source(url, url);
  const auto response = download(url, stop);
  if (!response.ok()) throw Refusal("{} returned {}", url, response.status_text());
  auto page = read_body(url, response);
  // Thrown before `fetch` reaches `store`, so a page that is too thin is not cached and the next
  // request tries it again.
  if (const auto words = text::word_count(page.text); words < min_page_words) {
    throw Refusal("{} yielded only {} readable words", url, words);
  }
  return page;
}

}  // namespace

void Researcher::set_search(search::SearchConfig config) const {
  shared_->search.replace(std::move(config));
}

search::SearchConfig Researcher::search_config() const { return shared_->search.copy(); }

std::vector<Fetched> Researcher::fetch_hinted(const std::vector<FetchRequest>& requests,
                                              const std::stop_token& stop) const {
  // Three ways to fail: a Refusal becomes an answer with its reason, a stop ends the whole batch,
  // and any other exception is logged and gives no answer.
  const auto attempt = [&](const FetchRequest& request) -> std::optional<Fetched> {
    try {
      return Fetched{request.url, fetch(request, stop)};
    } catch (const Refusal& reason) {
      return Fetched{request.url, std::unexpected(reason.what())};
    } catch (const Stopped&) {
      throw;
    } catch (const std::exception& failure) {
      log::warn("research task failed: {}", failure.what());
      return std::nullopt;
    }
  };
  std::vector<Fetched> answers;
  // Requests without an answer are left out, so the result can be shorter than the requests. Match
  // the two by address, not by index.
  for (auto& answer : map_in_parallel(requests, attempt)) {
    if (answer) answers.push_back(std::move(*answer));
  }
  return answers;
}

bool Researcher::url_resolves(std::string_view url, const std::stop_token& stop) const {
  if (!is_web_address(url)) return false;
  // A page still fresh in the cache counts as resolving, without a request.
  if (cached(url)) return true;

  auto request = web_request(normalize_fetch_url(url), stop);
  // Only the status matters here, so no body is wanted.
  request.max_body_bytes = 0;
  // A tutor names the link, so it must not reach into this machine or its network.
  request.outward_only = true;
  const auto answers_to = [&](const char* method) {
    request.method = method;
    return http::send(request).ok();
  };
  try {
    // Some servers refuse HEAD for pages that they serve.
    return answers_to("HEAD") || answers_to("GET");
  } catch (const http::Error&) {
    return false;
  }
}

void Researcher::store(std::string url, Readable page, Clock::time_point now) const {
  // Overwrites on purpose: a plain insert would leave an expired entry in place, and the page
  // would be downloaded on every request.
  shared_->cache.lock()->insert_or_assign(std::move(url), CachedDocument{std::move(page), now});
}

std::optional<Readable> Researcher::cached(std::string_view url, Clock::time_point now) const {
  // The lock is held until the page has been copied out, so another thread's `store` cannot change
  // it meanwhile.
  const auto cache = shared_->cache.lock();
  const auto entry = cache->find(url);
  // An entry exactly six hours old has already expired. It is not erased here but replaced by the
  // next `store`.
  if (entry == cache->end() || now - entry->second.fetched_at >= freshness) return std::nullopt;
  return entry->second.page;
}

ResearchSource Researcher::fetch(const FetchRequest& request, const std::stop_token& stop) const {
  auto page = cached(request.url);
  // No lock is held during the download, so two threads may fetch the same page at once; the later
  // result replaces the earlier.
  if (!page) {
    page = read_page(request.url, stop);
    store(request.url, *page);
  }
  const auto publisher = host_of(request.url).value_or("");
  // The word count is that of the whole page, not of the excerpt. A page without a title goes by
  // its publisher.
  return {.url = text::trimmed(request.url),
          .title = page->title.value_or(publisher),
          .publisher = publisher,
          .excerpt = focused_excerpt(page->text, request.focus.value_or(""), max_excerpt_words),
          .words = text::word_count(page->text)};
}

}  // namespace reva::research
