#pragma once

#include <string_view>

#include "domain/classes/paths.hpp"
#include "domain/enrollment/drafts.hpp"
#include "support/desk.hpp"

/// `choices` is a JSON object that is merged over the course's default configuration, as in
///
///     enrol(desk, "german", R"({"goal": {"target_level": "B1"}, "focus_policy": "strict"})");
///
/// The class is paused until it has a study time.
namespace reva::test {

/// Gives a seeded database the programme rows that start-up would.
void add_programs(Connection& db);

/// Adds the programme rows itself, if they are missing.
domain::classes::AcceptedPath enrol(Connection& db, std::string_view course_id,
                                    std::string_view choices = "{}");
/// Through the commands that the enrolment screen uses. Returns the accepted path.
Json enrol(Desk& desk, std::string_view course_id, std::string_view choices = "{}");

/// The steps of that: saves the choices as the course's pending draft, and accepts its path.
domain::enrollment::EnrollmentDraft save_draft(Connection& db, std::string_view course_id,
                                               std::string_view choices = "{}");
Json save_draft(Desk& desk, std::string_view course_id, std::string_view choices = "{}");
Json accept_draft(Desk& desk, const Json& draft);

}  // namespace reva::test
