#pragma once

#include <vector>

#include "video/script/plan.hpp"
#include "video/take/records.hpp"

namespace reva::video::flow {

/// What a revised plan changed beyond the lines the learner marked, in the order the rules are
/// read; empty when the revision kept to its marks.
std::vector<script::Problem> unmarked_changes(const script::Plan& current,
                                              const script::Plan& revised,
                                              const std::vector<take::Mark>& marks);

}  // namespace reva::video::flow
