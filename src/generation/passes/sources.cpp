/*
 * Gathers source pages for a lesson, logs the outcome and words the warning for a lesson that has
 * none. Gathering yields one record, which is logged at once and returned whole, because the
 * warning is later built from its list of skipped pages. Problems noted in that record become log
 * lines here, not exceptions.
 */
#include "generation/passes/sources.hpp"

#include <set>

#include <fmt/core.h>

#include "base/lists.hpp"
#include "base/text.hpp"
#include "research/addresses.hpp"

namespace reva::generator {
namespace {

constexpr std::size_t sources_wanted = 5;

// Every line goes out through the generator under the same "research: " prefix. A failed search is
// only one of these lines, and the pages that were retrieved are still counted after it.
void report(const Generator& generator, const research::Gathered& gathered) {
  const auto say = [&](const std::string& line) { generator.say("research: " + line); };
  if (!gathered.suggested.empty()) {
    say(fmt::format("web search suggested {} page(s) on the subject's hosts",
                    gathered.suggested.size()));
  }
  if (gathered.search_error) say("web search failed, " + *gathered.search_error);
  for (const auto& [url, reason] : gathered.skipped)
    say(fmt::format("skipped {}, {}", url, reason));
  for (const auto& [dead, replacement] : gathered.substitutions) {
    say(fmt::format("{} could not be reached; reading the same material at {}", dead, replacement));
  }
  // An empty result is spelled out, since the lesson then goes on without sources to check it
  // against.
  if (gathered.sources.empty()) {
    say("no primary sources could be retrieved; teaching without a verified reading list, the "
        "lesson will carry a note saying so");
  } else {
    const auto publishers = lists::map(gathered.sources, &research::ResearchSource::publisher);
    say(fmt::format("retrieved {} primary source(s), {}", publishers.size(),
                    text::join(publishers, ", ")));
  }
}

}  // namespace

research::Gathered research_for(const Generator& generator, std::string_view course_id,
                                std::string_view topic,
                                std::span<const std::string> primary_sources,
                                const std::stop_token& stop) {
  auto gathered = research::gather(generator.researcher(), course_id, topic, primary_sources,
                                   sources_wanted, stop);
  report(generator, gathered);
  return gathered;
}

// Does not look at whether sources were found, so the caller must ask for it only when there are
// none.
std::string research_note(const research::Gathered& gathered) {
  constexpr std::string_view advice = "Read it with care and verify anything you will rely on.";
  // A set names each host once and in sorted order: two skipped pages on one host add a single
  // name.
  std::set<std::string> hosts;
  for (const auto& skipped : gathered.skipped) {
    if (auto host = research::host_of(skipped.url)) hosts.insert(std::move(*host));
  }
  // Reached when nothing was skipped, and also when no skipped address yields a host. The text
  // then blames no site, as there is none to name.
  if (hosts.empty()) {
    return fmt::format(
        "No primary documentation was available for this topic when the lesson was written, so its "
        "claims were not checked against the sources. {}",
        advice);
  }
  return fmt::format(
      "No primary documentation could be retrieved when this lesson was written: {} could not be "
      "reached. Its claims were not checked against the sources. {}",
      text::join(hosts, ", "), advice);
}

}  // namespace reva::generator
