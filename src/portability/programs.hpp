#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "storage/sqlite.hpp"

namespace reva::domain::portability {

/// The settings of this desk that name a program for it to run: the custom runner's command, the
/// place of Codex, and the custom command of each class and of each of the learner's own classes,
/// also where a class's settings, an enrolment draft and each planned lesson name their tutor.
/// An archive may come from anyone, and preparing ahead would run what it names without a click,
/// so a restore brings none of them in: each keeps this desk's value, or none in a row that the
/// desk did not have. They belong to this machine anyway.
class DeskPrograms {
 public:
  /// Commands by the id of what they belong to.
  using Commands = std::map<std::string, std::string, std::less<>>;

  /// Read before the restore empties the tables.
  explicit DeskPrograms(Connection& db);

  /// Once the archive's rows are in, puts this desk's settings back over the archive's. Answers,
  /// in plain words and in order, each that the archive named a program in and that was left out.
  std::vector<std::string> put_back(Connection& db) const;

 private:
  std::optional<std::string> selected_command_;
  std::optional<std::string> setup_command_;
  std::optional<std::string> codex_;
  /// By the class's subject.
  Commands class_commands_;
  /// By the own class's id.
  Commands own_class_commands_;
  /// By the table that holds the tutor in its settings, then the row's id.
  std::map<std::string_view, Commands> tutor_commands_;
};

}  // namespace reva::domain::portability
