#pragma once

#include "custom/draft.hpp"

namespace reva::domain::custom {

/// Cleans a draft before it is stored or checked: trims and scrubs its texts, reduces hosts to
/// bare names, restores the four stages, gives every topic a proper slug and rewrites the
/// prerequisites to match. It removes, adds and reorders no topic, and never refuses.
CourseDraft normalize(CourseDraft draft);

}  // namespace reva::domain::custom
