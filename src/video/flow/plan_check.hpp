#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "agents/store/rate_limit.hpp"
#include "video/flow/row.hpp"
#include "video/script/plan.hpp"
#include "video/take/files.hpp"

/// The plan check as the flow runs it on a take, and the sentences made of what it finds.
namespace reva::video::flow {

/// The problems of the plan against the take's copy of the lesson; empty when it passes.
/// `strict_length` also refuses a script too long for its tier. Throws `Refusal`.
std::vector<script::Problem> check_plan(const take::Files& files, const Row& row,
                                        const take::TakeBrief& brief,
                                        const lesson::CheckText& check, const script::Plan& plan,
                                        bool strict_length);

/// Each problem as "at: message", or its message alone, one space between them.
std::string words(const std::vector<script::Problem>& problems);

/// The sentence that names what the board check found, ending with what the learner can do.
std::string check_found(const std::vector<std::string>& findings);

/// The percentage points of a plan limit one pass used, from the readings before, first during
/// and after it; `started_at` is the pass's start in Unix seconds.
double stage_plan_use(const std::optional<agents::store::RateLimitSummary>& start,
                      const std::optional<agents::store::RateLimitSummary>& first,
                      const std::optional<agents::store::RateLimitSummary>& end,
                      std::int64_t started_at);

}  // namespace reva::video::flow
