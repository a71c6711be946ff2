#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "domain/schedule/occurrence.hpp"
#include "domain/sessions/session.hpp"

/// Study times, appointments and sessions, without the tutor and the commands around them.
namespace reva::test {

/// "2026-03-02T09:00" in UTC, with seconds if need be. That day is a Monday.
Instant utc(std::string_view time);

/// A seeded database with the programmes that start-up adds.
Connection study_database();

/// Adds an enabled study time at "HH:MM", and switches the programme and its class on.
std::int64_t add_study_time(Connection& db, std::string_view subject_id, std::string_view start,
                            std::int64_t minutes = 30,
                            const classroom::Weekdays& weekdays = {1, 2, 3, 4, 5, 6, 7});

/// The daily pass at `utc(time)`, on the day that it then is in the zone.
std::vector<domain::schedule::Occurrence> daily_pass(Connection& db, std::string_view time,
                                                     const char* zone = "UTC");

/// A request for a lesson of the course's class, which is made and switched on if need be.
domain::sessions::PlanSession lesson_request(Connection& db, std::string_view course_id,
                                             std::string_view request_key,
                                             const Json& selection = Json::object());

/// Plans the session and publishes a lesson with this body for it.
domain::sessions::Session ready_session(Connection& db,
                                        const domain::sessions::PlanSession& request, Instant now,
                                        const Json& body = Json::object());
/// The same with an engineering lesson as the desk stores one, whose one question is asked in a
/// check that has begun.
domain::sessions::Session checked_lesson(Connection& db,
                                         const domain::sessions::PlanSession& request, Instant now);

}  // namespace reva::test
