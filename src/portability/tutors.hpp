#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "domain/enrollment/configuration.hpp"
#include "storage/sqlite.hpp"

namespace reva::domain::portability {

using enrollment::TutorPreference;

/// "“German”", whose tutor is the class's own.
std::string class_tutor_of(std::string_view class_name);
/// "the lessons of “German”", each planned under a tutor of its own.
std::string lessons_tutor_of(std::string_view class_name);
/// "the custom command of “German”"
std::string command_name(std::string_view whose);

/// A part of a tutor that an archive would change, in plain words and as the desk shows it.
struct TutorChange {
  std::string what;
  std::string brought;
  std::string kept;
};
/// Each of the runner, its model and its custom command that differs between the two, named by
/// whose tutor it is. A blank part of `brought` names nothing and is left out.
std::vector<TutorChange> tutor_changes(std::string_view whose, const TutorPreference& brought,
                                       const TutorPreference& kept);
bool same_tutor(const TutorPreference& one, const TutorPreference& other);
/// A runner as the desk names it elsewhere, and a text it does not know as it stands.
std::string runner_shown(std::string_view runner);

/// The tutor this desk gives each class's next lesson, as the desk reads it, kept from before the
/// restore empties the tables.
class DeskTutors {
 public:
  /// Read before the restore empties the tables.
  explicit DeskTutors(Connection& db);

  const TutorPreference& of(std::string_view course) const;
  const TutorPreference& chosen() const { return chosen_; }
  /// Whether the desk was set up. One never set up has no tutor of the learner's, only the one it
  /// seeds, and its classes take the tutor chosen when it is.
  bool set_up() const { return set_up_; }
  /// Whether the learner chose the course's tutor on this desk.
  bool chose(std::string_view course) const { return classes_.contains(course); }
  /// The tutor of the course's programme row as this desk had it, where the learner never chose
  /// one: put back unseen, since no archive's row of it is a choice either.
  const TutorPreference& untaken(std::string_view course) const;

 private:
  std::map<std::string, TutorPreference, std::less<>> classes_;
  std::map<std::string, TutorPreference, std::less<>> rows_;
  TutorPreference chosen_;
  bool set_up_ = false;
};

}  // namespace reva::domain::portability
