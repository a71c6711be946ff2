/*
 * Checks that the pages a course cites lie on its hosts and answer, and finds a substitute for one
 * that does not. A replacement runs in two stages: the search and then the tutor add address and
 * reason pairs to one list, and the addresses are then requested in that order until one answers.
 * Trouble in either source of candidates is mostly reported and survived, so the other can still
 * supply a page. The draft is only read, and the caller gets the results as values.
 */
#include "builder/sources.hpp"

#include <algorithm>
#include <map>

#include <fmt/core.h>

#include "base/lists.hpp"
#include "base/text.hpp"
#include "builder/heartbeat.hpp"
#include "builder/route.hpp"
#include "generation/prompts.hpp"
#include "research/addresses.hpp"
#include "research/search.hpp"

namespace reva::class_builder {
namespace {

using namespace std::chrono_literals;
using domain::custom::SourceCheck;

constexpr auto candidates_timeout = 240s;
constexpr std::size_t search_results = 8;
// Limits the requests of one replacement, over both sources together. If the search fills 8
// places, the tutor's proposals get at most the 4 that remain.
constexpr std::size_t most_tried = 12;

bool contains(std::span<const std::string> list, std::string_view text) {
  return std::ranges::find(list, text) != list.end();
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

void add_search_candidates(const Generator& tutor, const domain::custom::CourseDraft& draft,
                           const domain::custom::DraftTopic& topic, Pairs& candidates,
                           const std::stop_token& stop) {
  const auto settings = tutor.researcher().search_config();
  if (settings.provider == search::Provider::None) return;
  try {
    // The hosts go along with the query, but each result is still tested against them below before
    // it is kept.
    const auto results = search::search(settings, topic.title + " " + draft.native_label,
                                        draft.source_hosts, search_results, stop);
    const auto& sources = topic.curriculum.primary_sources;
    for (const auto& result : results) {
      // Pages the topic already cites are no replacement. This also drops the dead address itself
      // when the topic cites it.
      if (on_course_host(draft.source_hosts, result.url) && !contains(sources, result.url)) {
        candidates.emplace_back(result.url, "found by search: " + text::trimmed(result.title));
      }
    }
    // The caller passes an empty list, so its size is the number of pages that the search added.
    tutor.say(
        fmt::format("class builder: search offered {} page(s) on the hosts", candidates.size()));
  } catch (const Stopped&) {
    // A stop ends the whole replacement, whereas another failure of the search is only reported
    // and leaves the tutor's proposals to try.
    throw;
  } catch (const std::exception& failure) {
    tutor.say(fmt::format("class builder: search unavailable ({})", failure.what()));
  }
}

// Needs the search candidates in the list already, since it drops proposals that repeat them. The
// model's answer is free text, so each address passes the same host test as a search result.
void add_tutor_candidates(const Generator& tutor, const generator::CallSettings& call,
                          const domain::custom::DraftTopic& topic, std::string_view dead,
                          std::span<const std::string> hosts, Pairs& candidates) {
  const auto request = replacement_prompt(topic, dead, hosts);
  Candidates answer;
  try {
    answer = with_heartbeat(tutor.feed(), "asking for alternative sources",
                            [&] { return tutor.run_exact_for<Candidates>(request, call); });
  } catch (const GenError& failure) {
    // The list keeps what the search found, so a GenError here costs only the tutor's share.
    tutor.say(fmt::format("class builder: the tutor could not propose alternatives ({})",
                          failure.what()));
    return;
  }
  std::size_t added = 0;
  const auto& sources = topic.curriculum.primary_sources;
  for (const auto& candidate : answer.candidates) {
    // Trimmed before the comparisons, which go by exact text; stray spaces would hide a duplicate.
    auto url = text::trimmed(candidate.url);
    // Covers the search results and the proposals added earlier in this loop, so an address that
    // the tutor repeats is tried once.
    const bool listed =
        std::ranges::any_of(candidates, [&](const auto& pair) { return pair.first == url; });
    if (!on_course_host(hosts, url) || url == dead || contains(sources, url) || listed) continue;
    candidates.emplace_back(std::move(url),
                            "proposed by the tutor: " + text::trimmed(candidate.why));
    ++added;
  }
  tutor.say(fmt::format("class builder: the tutor proposed {} page(s) on the hosts", added));
}

}  // namespace

bool on_course_host(std::span<const std::string> hosts, std::string_view url) {
  const auto host = research::host_of(url);
  if (!host) return false;
  return std::ranges::any_of(hosts, [&](const std::string& course_host) {
    // The added dot keeps the match on a label boundary: with "example.org", "docs.example.org"
    // passes but "notexample.org" does not.
    return *host == course_host || host->ends_with("." + course_host);
  });
}

std::vector<SourceCheck> verify_sources(const research::Researcher& researcher,
                                        const domain::custom::CourseDraft& draft,
                                        const std::stop_token& stop) {
  std::vector<SourceCheck> checks;
  // Outlives the topic loop, so two topics that cite one address cause one request and still get a
  // check each.
  std::map<std::string, std::string, std::less<>> seen;
  for (const auto& topic : draft.topics) {
    for (const auto& url : topic.curriculum.primary_sources) {
      std::string state;
      // The host test comes first, so that an address outside the course's hosts is settled
      // without a request.
      if (!on_course_host(draft.source_hosts, url)) {
        state = domain::custom::off_host;
      } else if (const auto earlier = seen.find(url); earlier != seen.end()) {
        state = earlier->second;
      } else {
        state = researcher.url_resolves(url, stop) ? domain::custom::reachable
                                                   : domain::custom::unreachable;
      }
      // Stores a copy of the state, so it must come before the next line moves the state away. For
      // an address seen before it changes nothing.
      seen.try_emplace(url, state);
      checks.push_back({.topic = topic.slug, .url = url, .state = std::move(state)});
    }
  }
  return checks;
}

// Makes no requests: it carries old results over to the stored topics and re-judges only the
// hosts.
std::vector<SourceCheck> still_holding(const domain::custom::CourseDraft& stored,
                                       const std::vector<SourceCheck>& made) {
  std::vector<SourceCheck> checks;
  for (const auto& topic : stored.topics) {
    for (const auto& url : topic.curriculum.primary_sources) {
      // The first match is enough, because `verify_sources` gives every check of one address the
      // same state.
      const auto earlier = std::ranges::find(made, url, &SourceCheck::url);
      if (earlier == made.end()) continue;
      std::string state = earlier->state;
      // A host may have been removed since the check, so even an address that was reachable then
      // becomes off-host now.
      if (!on_course_host(stored.source_hosts, url)) {
        state = domain::custom::off_host;
      } else if (state == domain::custom::off_host) {
        // The host was added after the check, so the address was never requested and its state is
        // unknown. If b.org joins a.org, an old off-host result for a b.org page says nothing
        // about whether it answers.
        continue;
      }
      checks.push_back({.topic = topic.slug, .url = url, .state = std::move(state)});
    }
  }
  return checks;
}

// Returns the first candidate that answers and throws a GenError when the topic is not in the
// draft or no candidate answers. Putting the new address into the draft is left to the caller.
Replacement replace_custom_course_source(const Generator& generator,
                                         const domain::custom::CourseBrief& brief,
                                         const domain::custom::CourseDraft& draft,
                                         std::string_view topic_slug, std::string_view dead,
                                         const std::stop_token& stop) {
  const auto tutor = generator.scoped("course-source");
  const auto topic = std::ranges::find(draft.topics, topic_slug, &domain::custom::DraftTopic::slug);
  if (topic == draft.topics.end()) {
    throw GenError::unparsable(fmt::format("no topic {} in the draft", topic_slug));
  }
  tutor.say(fmt::format("class builder: looking for another source for \"{}\" in place of {}",
                        topic->title, dead));

  Pairs candidates;
  // Search comes before the tutor because the list's order is the order of trial: found pages are
  // requested first, and proposals that repeat them are dropped.
  add_search_candidates(tutor, draft, *topic, candidates, stop);
  const generator::CallSettings call{
      .agent = builder_route(brief.agent, brief.model, brief.custom_agent_bin, tutor),
      .timeout = candidates_timeout,
      .stop = stop};
  add_tutor_candidates(tutor, call, *topic, dead, draft.source_hosts, candidates);

  // With no candidates this is 0, the loop is skipped and the error below reports 0 tried.
  const auto tried = std::min(candidates.size(), most_tried);
  for (std::size_t at = 0; at < tried; ++at) {
    const auto& [url, reason] = candidates[at];
    if (tutor.researcher().url_resolves(url, stop)) {
      tutor.say(fmt::format("class builder: {} answers; taking it ({})", url, reason));
      return {url, reason};
    }
    tutor.say(fmt::format("class builder: {} did not answer either", url));
  }
  throw GenError::review_failed(
      fmt::format("no alternative for {} answered ({} tried)", dead, tried));
}

std::string replacement_prompt(const domain::custom::DraftTopic& topic, std::string_view dead,
                               std::span<const std::string> hosts) {
  std::vector<std::string_view> others;
  for (const auto& source : topic.curriculum.primary_sources) {
    // The dead address has a field of its own in the prompt, so it is left out of the sources that
    // the topic keeps.
    if (source != dead) others.push_back(source);
  }
  return generator::prompt("builder/source",
                           {{"TITLE", topic.title},
                            {"OUTCOME", topic.curriculum.learner_outcome},
                            {"MECHANISMS", text::join(topic.curriculum.mechanisms, "; ")},
                            {"DEAD", dead},
                            {"OTHERS", text::join(others, " ")},
                            {"HOSTS", text::join(hosts, ", ")}});
}

}  // namespace reva::class_builder
