#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "domain/enrollment/configuration.hpp"
#include "domain/sessions/records.hpp"

namespace reva::domain::portability {

/// What the desk reads a stored cell as later.
enum class CellRecord { Configuration, Context, Request };

/// A column whose rows keep a tutor in their settings, as JSON: what a class was set up with, an
/// enrolment under way, each accepted path, and what each lesson was planned under and asked
/// for, which preparing it runs.
struct TutorColumn {
  std::string_view table;
  std::string_view column;
  CellRecord record;
  /// The row's course, as SQL over the table named `t`; a lesson's cell names its own.
  std::string_view course;

  /// Whether its tutor is a lesson's rather than its class's.
  bool of_lessons() const { return record != CellRecord::Configuration; }
};
inline constexpr TutorColumn tutor_columns[] = {
    {"enrollment_drafts", "configuration_json", CellRecord::Configuration, "t.course_id"},
    {"classes", "configuration_json", CellRecord::Configuration, "t.course_id"},
    {"path_revisions", "entry_profile_json", CellRecord::Configuration,
     "(SELECT c.course_id FROM classes c WHERE c.id = t.class_id)"},
    {"study_sessions", "context_json", CellRecord::Context, "NULL"},
    {"study_sessions", "request_json", CellRecord::Request, "NULL"},
};

/// One such cell read as the very record the desk reads it as, with the desk's own reader: what
/// steers is decided from the record's fields, and the cell is stored as the record written back,
/// so that no spelling of its text can mean one thing here and another later.
class RecordCell {
 public:
  /// Tutors by their place in the record: "tutor" or "owner/tutor".
  using Tutors = std::map<std::string, enrollment::TutorPreference, std::less<>>;

  /// Refuses, naming the table and the row, a text that does not read as its record or names a
  /// runner this desk does not know.
  static RecordCell read(const TutorColumn& where, std::string_view id, std::string_view text);
  /// The same for this desk's own cells, which answers nothing for one that does not read.
  static std::optional<RecordCell> try_read(CellRecord record, std::string_view text);

  /// Every tutor of the record.
  Tutors tutors() const;
  /// Puts a tutor in a place that the record has.
  void set(std::string_view place, const enrollment::TutorPreference& tutor);
  /// The course that the record names, if it names one.
  std::optional<std::string> course() const;
  /// The record as the desk writes it.
  std::string text() const;

 private:
  using Held =
      std::variant<enrollment::EnrollmentConfiguration, sessions::Context, sessions::PlanSession>;
  explicit RecordCell(Held record) : record_(std::move(record)) {}
  /// Throws the reader's `json::Error`.
  static RecordCell parse(CellRecord record, std::string_view text);

  Held record_;
};

}  // namespace reva::domain::portability
