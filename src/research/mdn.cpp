/*
 * Filters and ranks the documents of a search answer by how many of the query's terms their title
 * and summary hold. Query and documents pass through the same term extraction, so both are
 * compared in the same reduced form, and a bonus or penalty from the path is added. What clears
 * the floor is sorted, made into full addresses and cut to the limit.
 */
#include "research/mdn.hpp"

#include <algorithm>
#include <set>

#include "base/lists.hpp"
#include "base/text.hpp"
#include "system/services.hpp"

namespace reva::research {
namespace {

constexpr std::size_t shortest_term_bytes = 4;
constexpr int lowest_score = 2;

using Terms = std::set<std::string>;

struct Candidate {
  std::string path;
  int score;
};

bool is_stop_word(std::string_view word) {
  return lists::one_of(word, {"which", "their", "that", "this", "with", "from", "when", "what",
                              "them", "your", "into", "than"});
}

Terms terms_of(std::string_view phrase) {
  auto characters = unicode::decode(text::ascii_lower(phrase));
  std::ranges::replace_if(characters, std::not_fn(unicode::is_alphanumeric), U' ');
  const auto spaced = unicode::encode(characters);

  Terms terms;
  for (const auto word : text::words(spaced)) {
    if (word.size() < shortest_term_bytes || is_stop_word(word)) continue;
    // Dropping every final "s" lets "promises" match "promise". Even "class", cut to "cla", still
    // matches itself, as both sides are cut alike. The length was tested before the cut, so "uses"
    // stays as "use".
    terms.emplace(word.substr(0, word.find_last_not_of('s') + 1));
  }
  return terms;
}

/// Reference pages count for more than tutorials and pages about the browser itself.
int standing_of(std::string_view section) {
  if (section.starts_with("Web/") || section.starts_with("WebAssembly/")) return 1;
  if (section.starts_with("Learn") || section.starts_with("Mozilla/")) return -2;
  return 0;
}

std::optional<Candidate> judge(const Json& document, const Terms& wanted) {
  const auto path = json::text_at(document, "/mdn_url").value_or("");
  const auto section = text::strip_prefix(path, "/en-US/docs/");
  const auto title = json::text_at(document, "/title");
  if (!section || !title) return std::nullopt;

  const auto present = terms_of(*title + ' ' + json::text_at(document, "/summary").value_or(""));
  const int matches = static_cast<int>(
      std::ranges::count_if(wanted, [&](const auto& term) { return present.contains(term); }));
  const int score = matches + standing_of(*section);
  // Matches and score must both reach 2. A reference page with one match scores 2 and still fails;
  // a tutorial, at -2, needs four matches.
  if (std::min(matches, score) < lowest_score) return std::nullopt;
  return Candidate{path, score};
}

}  // namespace

std::vector<std::string> relevant_mdn_documents(const Json& answer, std::string_view query,
                                                std::size_t limit) {
  const auto wanted = terms_of(query);
  std::vector<Candidate> candidates;
  for (const auto& document : json::items_at(answer, "/documents")) {
    if (auto candidate = judge(document, wanted)) candidates.push_back(std::move(*candidate));
  }
  // Stable, so documents of equal score keep the order of the search answer.
  std::ranges::stable_sort(candidates, std::greater{}, &Candidate::score);

  std::vector<std::string> addresses;
  for (const auto& candidate : candidates) {
    auto address = services::mdn.origin() + candidate.path;
    // Duplicates are dropped before they count, so the limit is one of distinct addresses.
    if (addresses.size() < limit && !lists::contains(addresses, address)) {
      addresses.push_back(std::move(address));
    }
  }
  return addresses;
}

}  // namespace reva::research
