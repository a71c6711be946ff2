/*
 * Checks a curriculum brief rule by rule and stops at the first one broken, so several faults come
 * to light one at a time. Texts are judged by their word count, lists by their entries.
 */
#include "storage/brief.hpp"

#include <algorithm>

#include "base/lists.hpp"
#include "base/text.hpp"
#include "catalog/phases.hpp"

namespace reva::db {
namespace {

// One blank entry fails the whole list: two names and a blank do not pass for a count of 2.
bool names_at_least(std::size_t count, const std::vector<std::string>& entries) {
  return entries.size() >= count && std::ranges::none_of(entries, text::is_blank);
}

bool is_web_address(std::string_view source) {
  return source.starts_with("https://") || source.starts_with("http://");
}

}  // namespace

std::optional<std::string_view> CurriculumBrief::validate() const {
  if (!lists::contains(catalog::topic_phases, phase)) {
    return "phase must be foundations, mechanisms, production, synthesis, or elective";
  }
  if (text::word_count(learner_outcome) < 8) return "learner outcome is too vague";
  if (!names_at_least(2, mechanisms)) return "at least two named mechanisms are required";
  if (text::word_count(production_scenario) < 8) return "production scenario is too vague";
  if (!names_at_least(1, misconceptions)) return "at least one misconception is required";
  if (text::word_count(evidence) < 6) return "observable evidence is too vague";
  if (text::word_count(artifact) < 6) return "cumulative artifact is too vague";
  // The size needs its own test, because all_of holds for an empty list.
  if (primary_sources.size() < 2 || !std::ranges::all_of(primary_sources, is_web_address)) {
    return "at least two absolute primary-source URLs are required";
  }
  return std::nullopt;
}

}  // namespace reva::db
