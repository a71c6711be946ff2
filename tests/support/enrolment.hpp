#pragma once

#include <string_view>

#include "domain/classes/paths.hpp"
#include "support/desk.hpp"

/// `choices` is a JSON object that is merged over the course's default configuration, as in
///
///     enrol(desk, "german", R"({"goal": {"target_level": "B1"}, "focus_policy": "strict"})");
///
/// The class is paused until it has a study time.
namespace reva::test {

/// The database needs its concepts and its programme rows, as `study_database` has them.
domain::classes::AcceptedPath enrol(Connection& db, std::string_view course_id,
                                    std::string_view choices = "{}");

/// Through the commands that the enrolment screen uses. Returns the accepted path.
Json enrol(Desk& desk, std::string_view course_id, std::string_view choices = "{}");

/// The two halves of that: saves the choices as the course's draft, and accepts its path.
Json save_draft(Desk& desk, std::string_view course_id, std::string_view choices = "{}");
Json accept_draft(Desk& desk, const Json& draft);

}  // namespace reva::test
