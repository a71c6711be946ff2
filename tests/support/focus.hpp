#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/desk.hpp"

namespace reva::test {

inline const std::string escape_phrase = "I choose to stop studying now, and I know what it costs.";

/// Finishes setup with `escape_phrase`, and joins a class that is due now, for this many minutes.
void join_class(Desk& desk, std::string_view course_id, std::string_view focus_policy,
                std::int64_t minutes = 30);

/// Lets a desk that was woken at class time prepare the first lesson that is due. No other may run.
void prepare_due_lesson();

/// The code in the recovery console's reply to "unlock".
std::string challenge_code(const Json& reply);

}  // namespace reva::test
