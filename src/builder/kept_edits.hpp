#pragma once

#include <string>
#include <vector>

#include "builder/patch.hpp"

namespace reva::class_builder {

/// A tutor's patch as it may still be applied over the learner's edits.
struct Unedited {
  /// The patch without what the learner changed meanwhile.
  DraftPatch patch;
  /// What the patch would have changed where the learner changed it differently, in the learner's
  /// words: "the summary", "topic "Traits"".
  std::vector<std::string> kept;
};

/// Leaves out of `patch`, written for the draft `read`, every field, topic and order that the
/// learner changed in `stored` since, so that their edit stays.
Unedited without_edits(const domain::custom::CourseDraft& read, DraftPatch patch,
                       const domain::custom::CourseDraft& stored);

}  // namespace reva::class_builder
