#include "portability/record_columns.hpp"

#include <tuple>

#include "base/crypto.hpp"
#include "base/error.hpp"
#include "base/json.hpp"
#include "catalog/catalog.hpp"
#include "domain/assessments/records.hpp"
#include "domain/challenges/challenges.hpp"
#include "domain/placement/attempt.hpp"
#include "domain/placement/bank.hpp"
#include "domain/placement/criteria.hpp"
#include "domain/placement/recommendation.hpp"
#include "domain/sessions/records.hpp"
#include "language/grading.hpp"
#include "language/questions.hpp"
#include "language/stored_lesson.hpp"
#include "subjects/engineering/check.hpp"
#include "subjects/engineering/lesson.hpp"

namespace reva::domain::portability {
namespace {

/// What chooses a row's record: for a lesson, its class's subject; for an assessment, its owner,
/// and for a lesson's check that lesson's subject too.
using Kind = std::optional<std::string>;
using Reader = void (*)(std::string_view text, const Kind& kind);

/// A column that the desk reads with its strict reader, and how each row's cell is read.
struct RecordColumn {
  std::string_view table;
  std::string_view column;
  /// In plain words, as a refusal names it.
  std::string_view records;
  /// As SQL over the table named `t`: the row's name in a refusal, and what chooses its record.
  std::string_view row;
  std::string_view kind;
  Reader read;
};

/// A session's subject, as its context names it: the context was read and written back already.
constexpr std::string_view subject_of_session =
    "(SELECT json_extract(s.context_json, '$.course.course_id') FROM study_sessions s "
    "WHERE s.id = t.session_id)";
/// An assessment's owner, and a lesson's subject where the owner is a lesson: "class",
/// "study_session:german".
#define OWNER_OF(attempt)                                                             \
  "(SELECT a.owner_kind || ':' || COALESCE((SELECT json_extract(s.context_json, "     \
  "'$.course.course_id') FROM study_sessions s WHERE a.owner_kind = 'study_session' " \
  "AND s.id = a.owner_key), '') FROM assessment_attempts a WHERE a.id = " attempt ")"
constexpr std::string_view owner_of_round = OWNER_OF("t.attempt_id");
constexpr std::string_view owner_of_submission =
    OWNER_OF("(SELECT r.attempt_id FROM assessment_rounds r WHERE r.id = t.round_id)");
#undef OWNER_OF

/// As the desk tells the subjects apart: by the course's kind, an unknown one being engineering.
bool is_language(const Kind& course) {
  const auto* known = course ? catalog::course(*course) : nullptr;
  return known && known->kind == catalog::SubjectKind::Language;
}

bool owned_by(const Kind& kind, std::string_view owner) {
  return kind && (*kind == owner || kind->starts_with(std::string{owner} + ":"));
}

/// The course of a lesson's assessment.
Kind lesson_course(const Kind& kind) {
  constexpr std::string_view lesson = "study_session:";
  if (!kind || !kind->starts_with(lesson)) return std::nullopt;
  return kind->substr(lesson.size());
}

template <class Record>
void as(std::string_view text, const Kind&) {
  json::read<Record>(text);
}

void lesson_content(std::string_view text, const Kind& course) {
  const auto lesson = json::read<sessions::PreparedLesson>(text);
  if (is_language(course)) {
    json::from_value<language::StoredLesson>(lesson.body);
  } else {
    json::from_value<classroom::StoredEngineeringLesson>(lesson.body);
  }
}

/// What a finished lesson's result says of its check, read as its subject grades it.
void lesson_outcome(std::string_view text, const Kind& course) {
  const auto outcome = json::read<Json>(text);
  if (!outcome.is_object() || !outcome.contains("result")) return;
  if (is_language(course)) {
    json::from_value<language::LanguageCheckResult>(outcome["result"]);
  } else {
    json::from_value<classroom::EngineeringSessionResult>(outcome["result"]);
  }
}

/// The frozen questions of a round, each read as its owner asks it.
void round_items(std::string_view text, const Kind& kind) {
  for (const auto& item : json::read<std::vector<assessments::Item>>(text)) {
    if (owned_by(kind, "study_session")) {
      if (is_language(lesson_course(kind))) {
        json::from_value<language::StoredQuestion>(item.body);
      } else {
        json::from_value<classroom::StoredQuestion>(item.body);
      }
    } else if (owned_by(kind, "enrollment_draft") || owned_by(kind, "class")) {
      json::from_value<placement::Question>(item.body);
    }
  }
}

void attempt_context(std::string_view text, const Kind& kind) {
  if (owned_by(kind, "enrollment_draft")) json::read<placement::Frozen>(text);
  if (owned_by(kind, "class")) json::read<challenges::Frozen>(text);
}

/// A placement's or a challenge's grading; a lesson's is read as any JSON, and its result
/// through the lesson's.
void round_result(std::string_view text, const Kind& kind) {
  if (owned_by(kind, "enrollment_draft") || owned_by(kind, "class")) {
    json::read<std::vector<placement::CriterionResult>>(text);
  }
}

void earlier_lesson(std::string_view text, const Kind& subject) {
  if (!is_language(subject)) json::read<classroom::StoredEngineeringLesson>(text);
}

constexpr RecordColumn record_columns[] = {
    {"lesson_versions", "content_json", "a lesson", "t.id", subject_of_session, lesson_content},
    {"study_checkpoints", "body_json", "a lesson's work", "t.session_id", "NULL",
     as<sessions::CheckpointBody>},
    {"study_results", "checkpoint_json", "a lesson's work", "t.session_id", "NULL",
     as<sessions::CheckpointBody>},
    {"study_results", "outcome_json", "a lesson's result", "t.session_id", subject_of_session,
     lesson_outcome},
    {"assessment_attempts", "context_json", "a check", "t.id", "t.owner_kind", attempt_context},
    {"assessment_rounds", "items_json", "a check's questions", "t.id", owner_of_round, round_items},
    {"assessment_work", "responses_json", "a check's answers", "t.round_id", "NULL",
     as<assessments::Responses>},
    {"assessment_submissions", "responses_json", "a check's answers", "t.round_id", "NULL",
     as<assessments::Responses>},
    {"assessment_submissions", "result_json", "a check's grading", "t.round_id",
     owner_of_submission, round_result},
    {"classroom_sessions", "payload_json", "a lesson", "t.id", "t.subject_id", earlier_lesson},
    {"language_sessions", "lesson_json", "a lesson", "t.id", "NULL", as<language::StoredLesson>},
    {"course_banks", "bank_json", "a question bank", "t.course_id", "NULL", as<placement::Bank>},
    {"path_revisions", "plan_json", "a learning path", "t.id", "NULL",
     as<placement::Recommendation>},
};

/// Each cell of a column, with its row's name and what chooses its record.
std::string select_cells(const RecordColumn& where) {
  return fmt::format("SELECT CAST({} AS TEXT), t.{}, {} FROM {} t WHERE t.{} IS NOT NULL",
                     where.row, where.column, where.kind, where.table, where.column);
}

using Cell = std::tuple<std::string, std::string, Kind>;

}  // namespace

DeskRecords::DeskRecords(Connection& db) {
  for (const auto& where : record_columns) {
    auto& digests = digests_.emplace_back();
    auto cells = db.prepare(select_cells(where));
    while (cells.step()) {
      auto [row, text, kind] = cells.row().as<Cell>();
      digests.insert_or_assign(std::move(row),
                               Digest{text.size(), crypto::sha256_hex(text), std::move(kind)});
    }
  }
}

bool DeskRecords::Digest::of(std::string_view text, const std::optional<std::string>& as) const {
  return text.size() == bytes && as == kind && crypto::sha256_hex(text) == sha256;
}

void DeskRecords::read(Connection& db) const {
  for (std::size_t at = 0; at < std::size(record_columns); ++at) {
    const auto& where = record_columns[at];
    const auto& desk = digests_.at(at);
    auto cells = db.prepare(select_cells(where));
    while (cells.step()) {
      const auto [row, text, kind] = cells.row().as<Cell>();
      // A cell just as this desk has it, read as the same record, reads as this desk's own does.
      if (const auto own = desk.find(row); own != desk.end() && own->second.of(text, kind)) {
        continue;
      }
      try {
        where.read(text, kind);
      } catch (const json::Error& error) {
        throw Refusal(
            "this archive holds {} this desk cannot read in {} ({}): {}; nothing was changed",
            where.records, where.table, row, error.what());
      }
    }
  }
}

}  // namespace reva::domain::portability
