#pragma once

#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "custom/store.hpp"
#include "generation/generator.hpp"
#include "storage/sqlite.hpp"

namespace reva::class_builder {

/// How many topics the tutor is asked for: fewer than a class may hold, and a class's worth.
inline constexpr std::size_t fewest_topics = 12;
inline constexpr std::size_t most_topics = 36;

using domain::custom::CourseBrief;
using domain::custom::CourseDraft;
using domain::custom::DraftIssue;

/// The tutor's course and what the validator still finds in it.
struct Drafted {
  CourseDraft draft;
  std::vector<DraftIssue> issues;
};

/// Has the tutor write the whole course from the brief, with one correction request when the
/// validator objects; keeps whichever of the two drafts has fewer issues.
Drafted draft_custom_course(const Generator& generator, const CourseBrief& brief,
                            std::string_view class_id, const std::stop_token& stop);

std::string draft_prompt(const CourseBrief& brief);
/// An example object in the shape of a draft, each leaf an instruction.
std::string draft_schema();
/// The bar that the drafting, review and fix prompts all quote.
std::string weighting_text();
/// The first forty issues, one "- {at}: {message}" line each.
std::string issues_text(const std::vector<DraftIssue>& issues);

/// Takes an answer as the class's draft: its id, a label and the brief's trusted hosts.
CourseDraft with_id(CourseDraft draft, std::string_view class_id, const CourseBrief& brief);

/// A built-in course as a draft, so that practice questions can be asked on its topics.
CourseDraft draft_of_bundled(Connection& db, std::string_view course_id);

}  // namespace reva::class_builder
