/*
 * Brings a desk to a class that is due, has its lesson prepared, and picks the code out of a
 * console reply.
 */
#include "support/focus.hpp"

#include "base/error.hpp"
#include "base/text.hpp"
#include "support/enrolment.hpp"
#include "support/timetable.hpp"

namespace reva::test {

void join_class(Desk& desk, std::string_view course_id, std::string_view focus_policy,
                std::int64_t minutes) {
  desk.call("complete_setup", {{"input", {{"escape_phrase", escape_phrase}}}});
  enrol(desk, course_id, json::write(Json{{"focus_policy", focus_policy}}));
  Connection db{Desk::database_file(), Connection::Mode::ReadWrite};
  // Moved afterwards, since a second class at the same time would be refused.
  const auto study_time = add_study_time(db, course_id, "12:00", minutes);
  // The slot moves from 12:00 to 00:00, a start that has passed at whatever time of day the test
  // runs.
  db.run("UPDATE classroom_schedule_slots SET hour = 0 WHERE id = ?1", study_time);
}

void prepare_due_lesson() {
  Desk woken{{"--triggered"}};
  // The first state is dropped; the second is taken as the outcome and has to be "ready".
  woken.next_event("preparation:state");
  const Json outcome = woken.next_event("preparation:state");
  if (outcome.at("phase") != "ready") throw Refusal("not prepared: {}", json::write(outcome));
}

std::string challenge_code(const Json& reply) {
  const auto last_line = reply.at("lines").back().get<std::string>();
  return std::string{text::words(last_line).back()};
}

}  // namespace reva::test
