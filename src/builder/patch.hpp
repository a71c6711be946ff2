#pragma once

#include <optional>
#include <string>
#include <vector>

#include "custom/draft.hpp"

namespace reva::class_builder {

/// The header fields that a patch changes; an absent one leaves the draft's field alone.
struct HeaderPatch {
  std::optional<std::string> label;
  std::optional<std::string> native_label;
  std::optional<std::string> short_code;
  std::optional<std::string> title;
  std::optional<std::string> summary;
  std::optional<std::string> context;
  std::optional<std::string> outcome;
  std::optional<std::string> environment;
  std::optional<std::vector<std::string>> source_hosts;
  std::optional<std::vector<catalog::OwnedEntryPoint>> entry_points;

  static constexpr json::Rules json_rules{.defaulted = "*"};
};
BOOST_DESCRIBE_STRUCT(HeaderPatch, (),
                      (label, native_label, short_code, title, summary, context, outcome,
                       environment, source_hosts, entry_points))

/// What the tutor changes to settle a finding: only what changes, never the whole draft.
struct DraftPatch {
  /// What the tutor changed, in a sentence.
  std::string note;
  HeaderPatch header;
  /// Topics to add, and topics to replace in full.
  std::vector<domain::custom::DraftTopic> topics;
  /// Slugs of topics to remove.
  std::vector<std::string> remove;
  /// Every slug in its new order, when the order changes.
  std::vector<std::string> order;

  static constexpr json::Rules json_rules{.defaulted = "*"};
};
BOOST_DESCRIBE_STRUCT(DraftPatch, (), (note, header, topics, remove, order))

/// The draft with the patch applied, normalised. A blank header text or an empty list changes
/// nothing, so a patch cannot empty a field. It never fails: the caller judges the result.
domain::custom::CourseDraft apply_patch(domain::custom::CourseDraft draft, DraftPatch patch);

}  // namespace reva::class_builder
