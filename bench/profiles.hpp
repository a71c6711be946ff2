#pragma once

#include <string_view>

namespace reva::bench {

/// The class that both profiles have, and whose lessons are measured.
inline constexpr std::string_view measured_course = "system-design";

enum class Profile {
  /// Just set up, with one class and no lesson yet.
  New,
  /// Nine classes that have met weekly: 2,000 finished lessons, the appointments that were missed
  /// between them, every call to the tutor, and as much of the execution log as the desk keeps.
  FiveYears,
};

/// Makes it the sandbox's only study data, with the scripted tutor to teach. The five years are
/// also left in the build folder as "five-years.db", for a profiler to be pointed at.
void install(Profile profile);

}  // namespace reva::bench
