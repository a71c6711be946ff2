#pragma once

#include <string>
#include <vector>

#include "custom/draft.hpp"

namespace reva::class_builder {

/// The tutor's draft laid over the learner's, and what of the tutor's it left out for them.
struct Laid {
  domain::custom::CourseDraft draft;
  /// What the tutor would have changed where the learner changed it too, in the learner's words
  /// ("the summary", "topic "Traits""); the learner's version stayed.
  std::vector<std::string> kept;
};

/// The tutor's new draft laid over the draft as stored now. What the learner changed since the
/// job read `read` stays as they have it (a header field, a topic they edited, added or removed,
/// the order of the topics); the rest is the tutor's. With no change meanwhile it is the tutor's
/// draft as it stands.
Laid laid_over(const domain::custom::CourseDraft& read, const domain::custom::CourseDraft& drafted,
               const domain::custom::CourseDraft& stored);

/// The draft of `laid_over`.
domain::custom::CourseDraft drafted_over(const domain::custom::CourseDraft& read,
                                         const domain::custom::CourseDraft& drafted,
                                         const domain::custom::CourseDraft& stored);

}  // namespace reva::class_builder
