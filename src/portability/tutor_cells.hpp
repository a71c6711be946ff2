#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/document.hpp"

namespace reva::domain::portability {

/// A table whose rows keep a tutor in their settings, as JSON: what a class was set up with, an
/// enrolment under way, each accepted path, and what each lesson was planned under, which
/// preparing it runs.
struct TutorColumn {
  std::string_view table;
  std::string_view column;
  /// The row's course, as SQL over the table named `t`; a lesson's cell names its own.
  std::string_view course;
};
inline constexpr TutorColumn tutor_columns[] = {
    {"enrollment_drafts", "configuration_json", "t.course_id"},
    {"classes", "configuration_json", "t.course_id"},
    {"path_revisions", "entry_profile_json",
     "(SELECT c.course_id FROM classes c WHERE c.id = t.class_id)"},
    {"study_sessions", "context_json", "NULL"},
};

/// One such cell as the desk's own reader reads it, keys unescaped, which is how preparing a
/// lesson reads it too. The database's JSON functions would read some texts otherwise, so none
/// of them ever judges one.
class TutorCell {
 public:
  /// Tutor commands by the keys that lead to them, joined by '/'.
  using Commands = std::map<std::string, std::string, std::less<>>;

  /// Answers nothing for a text that is not JSON.
  static std::optional<TutorCell> read(std::string_view text);

  /// A key that some object of the cell holds twice, which one reader takes the first of and
  /// another refuses.
  std::optional<std::string> repeated_key() const;
  /// Every tutor command that the cell holds as text, at whatever depth.
  Commands commands() const;
  /// Every place that holds a tutor command, of whatever type.
  std::vector<std::string> places() const;
  /// Puts a command in its place, or null where there is none.
  void set(std::string_view place, const std::optional<std::string>& command);
  /// The course that the cell names, if it names one.
  std::optional<std::string> course() const;
  /// The text as the desk writes it, every key spelled plainly.
  std::string text() const;

 private:
  explicit TutorCell(json::Node root) : root_(std::move(root)) {}

  json::Node root_;
};

}  // namespace reva::domain::portability
