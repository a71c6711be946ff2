#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "classroom/readiness.hpp"
#include "domain/enrollment/configuration.hpp"

namespace reva::alarm {

/// What kept a lesson that reads `Failed` from being written: a run of its preparation failed, the
/// desk closed while it prepared the lesson until it stopped trying, or no lesson could be planned.
enum class Failure { Preparation, Quits, Planning };
BOOST_DESCRIBE_ENUM(Failure, Preparation, Quits, Planning)

/// The appointment whose alarm rings, or is snoozed.
struct AlarmView {
  std::string occurrence_id;
  std::string course_id;
  std::string label;
  std::optional<std::string> snoozed_until;
  /// How many other appointments are due as well.
  std::size_t queued = 0;
  readiness::Readiness readiness{};
  /// Why the lesson's preparation failed, in words and as a kind.
  std::optional<std::string> error;
  std::optional<Failure> failure;

  /// A written lesson rings, whether it waits to be started or to be resumed.
  bool rings() const {
    return !snoozed_until && (readiness == readiness::Readiness::Ready ||
                              readiness == readiness::Readiness::LessonOpen);
  }
  /// Whether the lesson waits because the desk closed while it prepared it, which no tutor failed.
  bool cut_off() const {
    return readiness == readiness::Readiness::Failed && failure == Failure::Quits;
  }
};
BOOST_DESCRIBE_STRUCT(AlarmView, (),
                      (occurrence_id, course_id, label, snoozed_until, queued, readiness, error,
                       failure))

}  // namespace reva::alarm

namespace reva::enforcement {

/// The class session that holds the desk.
struct FocusView {
  std::string session_id;
  std::string course_id;
  domain::enrollment::FocusPolicy policy{};
  /// Whether the kiosk is engaged. A session can hold the desk without it.
  bool locked = false;
};
BOOST_DESCRIBE_STRUCT(FocusView, (), (session_id, course_id, policy, locked))

}  // namespace reva::enforcement
