#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/desk.hpp"

/// Studying through the commands that the interface uses. A `lesson` is a lesson view.
namespace reva::test {

/// Gives the class a study time on every day of the week, and switches the class on. The time is
/// midnight, so that today's appointment is due whenever a test runs, unless another `hour` is
/// given. Returns the study time's id.
std::int64_t book_daily(Desk& desk, std::string_view course_id, std::int64_t minutes = 30,
                        std::uint32_t hour = 0);

/// `arguments` joins those of `start_classroom_session`.
Json start_lesson(Desk& desk, std::string_view course_id, const Json& arguments = Json::object());

/// Answers the first `right` questions rightly and the others wrongly, looking the answers up in
/// the database. Returns the arguments that name the check as it is then saved.
Json answer_check(Desk& desk, const Json& lesson, std::size_t right);

/// Answers an engineering check likewise and submits it. Returns the result.
Json finish_lesson(Desk& desk, const Json& lesson, std::size_t right = 5);

/// Restarts the desk on a study day that is this many days after the present one.
void pass_days(Desk& desk, int days);

}  // namespace reva::test
