/*
 * Applies a patch to a draft in fixed steps: header, removals, added or replaced topics,
 * prerequisites, order and at last normalisation. Slugs named by the patch go through `slugify`
 * first, while the draft's own topic slugs are compared as they stand. What the patch names but
 * the draft lacks is skipped rather than reported.
 */
#include "builder/patch.hpp"

#include <algorithm>
#include <set>

#include "base/text.hpp"
#include "custom/normalize.hpp"

namespace reva::class_builder {
namespace {

using domain::custom::CourseDraft;
using domain::custom::DraftTopic;
using domain::custom::slugify;

void patch_text(std::string& field, const std::optional<std::string>& value) {
  if (value && !text::is_blank(*value)) field = *value;
}

void patch_header(CourseDraft& draft, const HeaderPatch& header) {
  patch_text(draft.label, header.label);
  patch_text(draft.native_label, header.native_label);
  patch_text(draft.short_code, header.short_code);
  patch_text(draft.title, header.title);
  patch_text(draft.summary, header.summary);
  patch_text(draft.context, header.context);
  patch_text(draft.outcome, header.outcome);
  patch_text(draft.environment, header.environment);
  // The host list is replaced as a whole, not merged with the old one.
  if (header.source_hosts && !header.source_hosts->empty()) {
    draft.source_hosts = *header.source_hosts;
  }
  if (header.entry_points) {
    for (const auto& patched : *header.entry_points) {
      // Only the label of a stage that the draft already holds can change; an unknown id adds
      // nothing.
      if (text::is_blank(patched.label)) continue;
      const auto stage =
          std::ranges::find(draft.entry_points, patched.id, &catalog::OwnedEntryPoint::id);
      if (stage != draft.entry_points.end()) stage->label = patched.label;
    }
  }
}

/// Right after the last topic that it builds on, else after the last of its stage, else last.
std::size_t place_for(const std::vector<DraftTopic>& topics, const DraftTopic& topic) {
  std::set<std::string> builds_on;
  for (const auto& prereq : topic.prereqs) builds_on.insert(slugify(prereq));
  // Scanning backwards finds the last match, and `at` is one past its index, so it serves as the
  // insertion point. For topics a, b, c and a new one that builds on a and b, the answer is 2.
  for (auto at = topics.size(); at > 0; --at) {
    if (builds_on.contains(topics[at - 1].slug)) return at;
  }
  for (auto at = topics.size(); at > 0; --at) {
    if (topics[at - 1].curriculum.phase == topic.curriculum.phase) return at;
  }
  return topics.size();
}

void patch_topics(std::vector<DraftTopic>& topics, std::vector<DraftTopic> patched) {
  for (auto& topic : patched) {
    topic.slug = slugify(text::is_blank(topic.slug) ? topic.title : topic.slug);
    // Without a usable slug the topic could not be found again, so it is skipped.
    if (topic.slug.empty()) continue;
    const auto same = std::ranges::find(topics, topic.slug, &DraftTopic::slug);
    if (same != topics.end()) {
      *same = std::move(topic);
    } else {
      // The place is found before the topic is moved from. Topics go in one by one, so a later one
      // can land after an earlier one of the same patch.
      const auto at = place_for(topics, topic);
      topics.insert(topics.begin() + static_cast<std::ptrdiff_t>(at), std::move(topic));
    }
  }
}

void reorder(std::vector<DraftTopic>& topics, const std::vector<std::string>& order) {
  std::vector<DraftTopic> ordered;
  // Topics that the order leaves out follow in their old sequence: a, b, c with the order c, a
  // becomes c, a, b. A slug named twice counts once, as its topic has already left `topics`.
  for (const auto& named : order) {
    const auto slug = slugify(named);
    const auto found = std::ranges::find(topics, slug, &DraftTopic::slug);
    if (found == topics.end()) continue;
    ordered.push_back(std::move(*found));
    topics.erase(found);
  }
  for (auto& rest : topics) ordered.push_back(std::move(rest));
  topics = std::move(ordered);
}

}  // namespace

CourseDraft apply_patch(CourseDraft draft, DraftPatch patch) {
  patch_header(draft, patch.header);

  std::set<std::string> removed;
  for (const auto& slug : patch.remove) removed.insert(slugify(slug));
  std::erase_if(draft.topics,
                [&](const DraftTopic& topic) { return removed.contains(topic.slug); });

  patch_topics(draft.topics, std::move(patch.topics));
  // This runs after the patched topics are in, so that they too lose prerequisites on removed
  // slugs.
  for (auto& topic : draft.topics) {
    std::erase_if(topic.prereqs,
                  [&](const std::string& prereq) { return removed.contains(slugify(prereq)); });
  }
  if (!patch.order.empty()) reorder(draft.topics, patch.order);
  return domain::custom::normalize(std::move(draft));
}

}  // namespace reva::class_builder
