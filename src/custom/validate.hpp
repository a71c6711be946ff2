#pragma once

#include <string>
#include <vector>

#include "custom/draft.hpp"

namespace reva::domain::custom {

/// One thing wrong with a draft.
struct DraftIssue {
  /// A field of the draft ("summary"), or "topics/{slug}" for one topic.
  std::string at;
  /// A lower-case fragment for the learner and the tutor.
  std::string message;

  bool operator==(const DraftIssue&) const = default;
};
BOOST_DESCRIBE_STRUCT(DraftIssue, (), (at, message))

inline constexpr std::size_t min_topics = 6;
inline constexpr std::size_t max_topics = 60;

/// Everything wrong with the draft, in a fixed order: empty when it may be published. Prompts
/// quote the list and a fix is judged by its length, so the order and the texts are stable.
std::vector<DraftIssue> validate(const CourseDraft& draft);

}  // namespace reva::domain::custom
