#pragma once

#include <vector>

#include "subjects/lifecycle.hpp"

namespace reva::classroom {

/// The unfinished lessons of all classes, those of earlier builds first.
std::vector<ActiveClassroomSessionView> active_sessions(Connection& db);

}  // namespace reva::classroom
