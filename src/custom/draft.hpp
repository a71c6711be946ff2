#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "catalog/course.hpp"
#include "storage/brief.hpp"

/// The learner's own classes: the draft they edit, its checks, the store and publishing.
namespace reva::domain::custom {

/// One topic of a draft, with the whole of its teaching brief.
struct DraftTopic {
  /// Lower-case ASCII letters, digits and hyphens; unique within the course.
  std::string slug;
  std::string title;
  std::string category;
  /// Slugs of the topics that come first.
  std::vector<std::string> prereqs;
  db::CurriculumBrief curriculum;

  bool operator==(const DraftTopic&) const = default;
  static constexpr json::Rules json_rules{.defaulted = "*"};
};
BOOST_DESCRIBE_STRUCT(DraftTopic, (), (slug, title, category, prereqs, curriculum))

/// The editable course that the builder writes and the learner changes until it is published.
/// Every key may be missing on reading; every key is written.
struct CourseDraft {
  /// "custom-" and a slug, given by the store.
  std::string id;
  std::string label;
  std::string native_label;
  /// One to four characters.
  std::string short_code;
  std::string title;
  std::string summary;
  /// How the tutor should teach the subject.
  std::string context;
  /// What the learner will be able to make or do at the end.
  std::string outcome;
  std::string environment;
  /// Bare host names that every source must live on.
  std::vector<std::string> source_hosts;
  /// The four stages, in order.
  std::vector<catalog::OwnedEntryPoint> entry_points;
  /// In the order the learner meets them.
  std::vector<DraftTopic> topics;

  bool operator==(const CourseDraft&) const = default;
  static constexpr json::Rules json_rules{.defaulted = "*"};
};
BOOST_DESCRIBE_STRUCT(CourseDraft, (),
                      (id, label, native_label, short_code, title, summary, context, outcome,
                       environment, source_hosts, entry_points, topics))

/// The stage identifiers, in teaching order.
inline constexpr std::string_view stage_ids[] = {"foundations", "mechanisms", "production",
                                                 "synthesis"};

/// A stage's place in teaching order: 0 to 2 for the first three, 3 for the capstone, electives
/// and anything else. Prerequisites may not come later, and it is the tier of a topic's concept.
int stage_rank(std::string_view phase);

/// The four stages with the labels a draft starts with.
std::vector<catalog::OwnedEntryPoint> default_stages();

/// The first ASCII letter or digit of each of the first three words that have one, in capitals;
/// "MY" when there is none.
std::string short_code(std::string_view title);

/// Lower-case ASCII letters and digits, every other run of characters one hyphen, none at the
/// ends, cut to 48 characters after that.
std::string slugify(std::string_view text);

/// The slug of a topic's concept, which names it across the catalogue: "custom-rust-ownership".
std::string concept_slug(std::string_view course_id, std::string_view topic_slug);

}  // namespace reva::domain::custom
