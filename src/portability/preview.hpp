#pragma once

#include <functional>
#include <map>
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

/// A lesson paused on this desk, which an import replaces with what the archive holds of it.
struct PausedLesson {
  std::string class_label;
  std::string title;
};
BOOST_DESCRIBE_STRUCT(PausedLesson, (), (class_label, title))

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
  /// This desk's paused lessons, which a page may still show once the import replaced them.
  std::vector<PausedLesson> paused_lessons;
};
BOOST_DESCRIBE_STRUCT(Preview, (),
                      (summary, refused, programs, search, spending, escape_phrase,
                       enforcement_level, paused_lessons))

/// How the desk reads a setting that steers it from the settings a database holds: the value that
/// it takes, in the form the setting is stored in, and none where it takes none.
using SettingReader = std::function<std::optional<std::string>(Connection&)>;
/// The desk's own reader of each setting that steers it, by key.
using SettingReaders = std::map<std::string_view, SettingReader, std::less<>>;

/// Each setting is shown as the desk would read it, this desk's own and the archive's alike. `db`
/// is this desk's profile as it stands before the import.
Preview preview(Connection& db, const Archive& archive, const SettingReaders& readers);

}  // namespace reva::domain::portability
