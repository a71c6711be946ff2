#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/course.hpp"
#include "domain/schedule/blocks.hpp"

namespace reva::classroom {

struct AppointmentView {
  std::string id;
  std::string course_id;
  std::string label;
  std::string short_code;
  catalog::SubjectKind kind{};
  std::optional<std::int64_t> rule_id;
  std::string local_date;
  std::string local_time;
  std::string fires_at;
  std::int64_t duration_minutes = 0;
  domain::schedule::Disposition disposition{};
  std::optional<std::string> session_ref;
  /// Whether it was missed, so that starting it makes it up.
  bool make_up = false;
};
BOOST_DESCRIBE_STRUCT(AppointmentView, (),
                      (id, course_id, label, short_code, kind, rule_id, local_date, local_time,
                       fires_at, duration_minutes, disposition, session_ref, make_up))

struct BlockView : domain::schedule::BlockProgress {
  std::string label;
  /// Whether one of its lessons is open. Otherwise the learner is between two.
  bool in_session = false;
};
BOOST_DESCRIBE_STRUCT(BlockView, (domain::schedule::BlockProgress), (label, in_session))

AppointmentView appointment_view(Connection& db, const domain::schedule::Occurrence& appointment);
std::vector<AppointmentView> appointment_views(
    Connection& db, const std::vector<domain::schedule::Occurrence>& appointments);

/// Runs the daily pass, and gives the day's appointments after the recently missed ones.
std::vector<AppointmentView> refresh_appointments(Connection& db, std::string_view today,
                                                  Instant now);
/// The class's latest appointments, newest first.
std::vector<AppointmentView> appointment_history(Connection& db, std::string_view course_id);

/// The study blocks that are running among the day's appointments, as the daily pass gave them.
std::vector<BlockView> block_views(Connection& db,
                                   const std::vector<domain::schedule::Occurrence>& day,
                                   Instant now);

}  // namespace reva::classroom
