#pragma once

#include "custom/draft.hpp"

namespace reva::class_builder {

/// The tutor's new draft laid over the draft as stored now. What the learner changed since the
/// job read `read` stays as they have it (a header field, a topic they edited, added, renamed or
/// removed, the order of the topics they moved); the rest is the tutor's. With no change meanwhile
/// it is the tutor's draft as it stands.
domain::custom::CourseDraft drafted_over(const domain::custom::CourseDraft& read,
                                         const domain::custom::CourseDraft& drafted,
                                         const domain::custom::CourseDraft& stored);

/// Whether the topics that both drafts hold come in another order in `after`.
bool reordered(const domain::custom::CourseDraft& before, const domain::custom::CourseDraft& after);

/// Whether the learner added, edited or removed the topic since the job read the draft.
bool touched(const domain::custom::CourseDraft& read, const domain::custom::CourseDraft& stored,
             std::string_view slug);

}  // namespace reva::class_builder
