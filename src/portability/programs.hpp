#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json/record.hpp"
#include "portability/record_cells.hpp"
#include "portability/tutors.hpp"
#include "storage/sqlite.hpp"

namespace reva::domain::portability {

/// The groups of settings that steer this desk: what makes it run a program, send the learner's
/// traffic somewhere, or spend. An archive may come from anyone, and preparing ahead would run a
/// program it names without a click, so a restore takes a group of the archive's only where the
/// learner ticked it; otherwise each keeps this desk's value, or none in a row that the desk did
/// not have.
struct Taken {
  /// The tutor, its model and fallback, the video runner and its model, the custom runner's
  /// command, the place of Codex, and the tutor, model and custom command of each class and of
  /// each of the learner's own classes, also where a class's settings, an enrolment draft, an
  /// accepted path and each planned lesson name their tutor.
  bool programs = false;
  /// The web search engine and its address.
  bool search = false;
  /// The monthly tutor and video budgets, the tutors accepted without a known cost, whether only
  /// free OpenRouter models are used, and whether the video cost notice was read.
  bool spending = false;

  static constexpr json::Rules json_rules{.defaulted = "*", .closed = true};
};
BOOST_DESCRIBE_STRUCT(Taken, (), (programs, search, spending))

/// At the first setup of a desk, gives every tutor cell the tutor that the desk now gives its
/// class. What a restore brought before there was a tutor of the learner's holds the one the desk
/// seeds in its stead, which nobody chose: an enrolment under way would hand it to its class, and
/// a lesson written and not yet done would have it answer the lesson's questions. A cell that does
/// not read as its record is left as it stands.
void take_chosen_tutors(Connection& db);

/// This desk's settings of those groups.
class DeskPrograms {
 public:
  /// Read before the restore empties the tables.
  explicit DeskPrograms(Connection& db);

  /// Once the archive's rows are in, puts this desk's settings back over the archive's, save for
  /// the groups taken, and rewrites each tutor cell in the canonical form. A class or lesson
  /// that this desk does not have takes the tutor this desk gives its class. A desk never set up
  /// has no tutor of the learner's to give: without the tutor's group it stays to be set up, and
  /// its classes take the tutor chosen there. Answers, in plain words and in order, each setting
  /// that the archive named a value of and that was left out.
  std::vector<std::string> put_back(Connection& db, const Taken& taken) const;

 private:
  std::map<std::string_view, std::optional<std::string>> settings_;
  std::optional<std::string> setup_command_;
  DeskTutors tutors_;
  /// The tutor each own class's brief names, by the own class's id.
  std::map<std::string, TutorPreference, std::less<>> own_class_tutors_;
  /// The text of each cell that holds a tutor, by its column, then the row's id: read as its
  /// record only where the archive's differs.
  std::map<const TutorColumn*, std::map<std::string, std::string, std::less<>>> tutor_cells_;
};

}  // namespace reva::domain::portability
