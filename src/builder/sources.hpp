#pragma once

#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "custom/records.hpp"
#include "custom/store.hpp"
#include "generation/generator.hpp"
#include "research/researcher.hpp"

namespace reva::class_builder {

/// Whether the address lies on one of the hosts, or on a subdomain of one, at any depth.
bool on_course_host(std::span<const std::string> hosts, std::string_view url);

/// Checks every address that the draft's topics cite: off the course's hosts without a request,
/// else by one request per address, however many topics cite it. Never fails.
std::vector<domain::custom::SourceCheck> verify_sources(const research::Researcher& researcher,
                                                        const domain::custom::CourseDraft& draft,
                                                        const std::stop_token& stop);

/// The checks of a draft that still hold for the draft as stored now: one for each address it
/// cites, judged against its hosts now. An address that no check requested stays unchecked, which
/// the publish gate reports as added since the last fetch.
std::vector<domain::custom::SourceCheck> still_holding(
    const domain::custom::CourseDraft& stored,
    const std::vector<domain::custom::SourceCheck>& made);

/// One tutor's proposal for a source.
struct Candidate {
  std::string url;
  std::string why;

  static constexpr json::Rules json_rules{.defaulted = "*"};
};
BOOST_DESCRIBE_STRUCT(Candidate, (), (url, why))

struct Candidates {
  std::vector<Candidate> candidates;

  static constexpr json::Rules json_rules{.defaulted = "*"};
};
BOOST_DESCRIBE_STRUCT(Candidates, (), (candidates))

/// The address taken in place of a dead one, and why.
struct Replacement {
  std::string url;
  std::string reason;
};

/// Looks for a working address in place of `dead` on the topic: first a search on the course's
/// hosts, then the tutor's proposals, each requested before it is taken.
Replacement replace_custom_course_source(const Generator& generator,
                                         const domain::custom::CourseBrief& brief,
                                         const domain::custom::CourseDraft& draft,
                                         std::string_view topic_slug, std::string_view dead,
                                         const std::stop_token& stop);

std::string replacement_prompt(const domain::custom::DraftTopic& topic, std::string_view dead,
                               std::span<const std::string> hosts);

}  // namespace reva::class_builder
