#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/time.hpp"
#include "storage/sqlite.hpp"

/// Writing a lesson takes an agent minutes, so the desk starts before the appointment does.
namespace reva::readiness {

enum class Readiness { Preparing, Ready, Failed };
BOOST_DESCRIBE_ENUM(Readiness, Preparing, Ready, Failed)

struct OccurrenceReadiness {
  std::string session_id;
  /// Why the preparation failed.
  std::optional<std::string> error;
  /// Whether the learner has already opened the lesson.
  bool underway = false;
  Readiness readiness = Readiness::Preparing;
};

/// The state of the unfinished session that was planned for the appointment, or else of any
/// unfinished one of its class, since starting the appointment would resume that.
std::optional<OccurrenceReadiness> for_occurrence(Connection& db, std::string_view occurrence_id,
                                                  std::string_view course_id);

struct Wanting {
  std::string occurrence_id;
  std::string course_id;

  bool operator==(const Wanting&) const = default;
};

/// Brings the day's appointments up to date, and lists those that are near or due and have no
/// session yet. A failed preparation leaves its session behind, so it is not listed again.
std::vector<Wanting> wanting_preparation(Connection& db, std::string_view today, Instant now);

}  // namespace reva::readiness
