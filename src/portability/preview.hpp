#pragma once

#include <optional>
#include <string>
#include <vector>

#include "portability/archive.hpp"
#include "storage/sqlite.hpp"

namespace reva::domain::portability {

/// A value of the archive that steers the desk, where it differs from this desk's.
struct SteeringValue {
  /// In plain words.
  std::string what;
  /// Empty where the archive has none, which taking the group would leave this desk with.
  std::string archived;
  /// None where this desk has no such setting.
  std::optional<std::string> kept;
};
BOOST_DESCRIBE_STRUCT(SteeringValue, (), (what, archived, kept))

/// What an import would change, shown before it does: the archive's values of each group of
/// `Taken`, which it takes only where the learner ticks the group, and the ways out of a lesson,
/// which it always takes.
struct Preview {
  ArchiveSummary summary;
  /// Why the import would refuse the archive, found by the import's own checks; the groups are
  /// then empty.
  std::optional<std::string> refused;
  std::vector<SteeringValue> programs;
  std::vector<SteeringValue> search;
  std::vector<SteeringValue> spending;
  std::string escape_phrase;
  std::string enforcement_level;
};
BOOST_DESCRIBE_STRUCT(Preview, (),
                      (summary, refused, programs, search, spending, escape_phrase,
                       enforcement_level))

Preview preview(Connection& db, const Archive& archive);

}  // namespace reva::domain::portability
