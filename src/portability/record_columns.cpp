#include "portability/record_columns.hpp"

#include <tuple>
#include <unordered_map>

#include "base/crypto.hpp"
#include "base/error.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "catalog/catalog.hpp"
#include "custom/draft.hpp"
#include "custom/gate.hpp"
#include "custom/records.hpp"
#include "custom/store.hpp"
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

/// How a row's record is chosen, from the key that its column's `by` gives.
enum class Chosen { Alone, ByKey, BySession, ByAttempt, ByRound };

/// A column that the desk reads with its strict reader, and how each row's cell is read.
struct RecordColumn {
  std::string_view table;
  std::string_view column;
  /// In plain words, as a refusal names it.
  std::string_view records;
  /// As SQL over the table named `t`: the row's name in a refusal, and the key that chooses its
  /// record.
  std::string_view row;
  Chosen chosen;
  std::string_view by;
  Reader read;
};

/// What chooses the records of the rows as the database holds them: each lesson's subject, as
/// its context names it once the tutor cells were written back in the desk's own form, each
/// assessment's owner ("class", "study_session:german"), and each round's assessment.
class Choices {
 public:
  explicit Choices(Connection& db) {
    using Pair = std::pair<std::string, std::optional<std::string>>;
    for (auto& [id, course] :
         db.all<Pair>("SELECT id, CAST(json_extract(context_json, '$.course.course_id') AS TEXT) "
                      "FROM study_sessions")) {
      if (course) subjects_.emplace(std::move(id), std::move(*course));
    }
    using Owner = std::tuple<std::string, std::string, std::string>;
    for (auto& [id, kind, key] :
         db.all<Owner>("SELECT id, owner_kind, owner_key FROM assessment_attempts")) {
      if (kind == "study_session") kind += ":" + find(subjects_, key).value_or("");
      owners_.emplace(std::move(id), std::move(kind));
    }
    for (auto& [id, attempt] : db.all<Pair>(
             "SELECT id, attempt_id FROM assessment_rounds WHERE attempt_id IS NOT NULL")) {
      rounds_.emplace(std::move(id), std::move(*attempt));
    }
  }

  Kind of(Chosen chosen, const Kind& key) const {
    if (!key) return std::nullopt;
    switch (chosen) {
      case Chosen::Alone: return std::nullopt;
      case Chosen::ByKey: return key;
      case Chosen::BySession: return find(subjects_, *key);
      case Chosen::ByAttempt: return find(owners_, *key);
      case Chosen::ByRound:
        return find(rounds_, *key).and_then([&](const std::string& attempt) {
          return find(owners_, attempt);
        });
    }
    return std::nullopt;
  }

 private:
  using Map = std::unordered_map<std::string, std::string>;
  static Kind find(const Map& map, const std::string& key) {
    const auto found = map.find(key);
    return found == map.end() ? Kind{} : Kind{found->second};
  }

  Map subjects_;
  Map owners_;
  Map rounds_;
};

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
    {"lesson_versions", "content_json", "a lesson", "t.id", Chosen::BySession, "t.session_id",
     lesson_content},
    {"study_checkpoints", "body_json", "a lesson's work", "t.session_id", Chosen::Alone, "NULL",
     as<sessions::CheckpointBody>},
    {"study_results", "checkpoint_json", "a lesson's work", "t.session_id", Chosen::Alone, "NULL",
     as<sessions::CheckpointBody>},
    {"study_results", "outcome_json", "a lesson's result", "t.session_id", Chosen::BySession,
     "t.session_id", lesson_outcome},
    {"assessment_attempts", "context_json", "a check", "t.id", Chosen::ByAttempt, "t.id",
     attempt_context},
    {"assessment_rounds", "items_json", "a check's questions", "t.id", Chosen::ByAttempt,
     "t.attempt_id", round_items},
    {"assessment_work", "responses_json", "a check's answers", "t.round_id", Chosen::Alone, "NULL",
     as<assessments::Responses>},
    {"assessment_submissions", "responses_json", "a check's answers", "t.round_id", Chosen::Alone,
     "NULL", as<assessments::Responses>},
    {"assessment_submissions", "result_json", "a check's grading", "t.round_id", Chosen::ByRound,
     "t.round_id", round_result},
    {"classroom_sessions", "payload_json", "a lesson", "t.id", Chosen::ByKey, "t.subject_id",
     earlier_lesson},
    {"language_sessions", "lesson_json", "a lesson", "t.id", Chosen::Alone, "NULL",
     as<language::StoredLesson>},
    {"course_banks", "bank_json", "a question bank", "t.course_id", Chosen::Alone, "NULL",
     as<placement::Bank>},
    {"path_revisions", "plan_json", "a learning path", "t.id", Chosen::Alone, "NULL",
     as<placement::Recommendation>},
    {"custom_courses", "brief_json", "your own class", "t.id", Chosen::Alone, "NULL",
     as<custom::CourseBrief>},
    {"custom_courses", "draft_json", "your own class", "t.id", Chosen::Alone, "NULL",
     as<custom::CourseDraft>},
    {"custom_courses", "review_json", "your own class's review", "t.id", Chosen::Alone, "NULL",
     as<std::vector<custom::ReviewFinding>>},
    {"custom_courses", "sources_json", "your own class's sources", "t.id", Chosen::Alone, "NULL",
     as<std::vector<custom::SourceCheck>>},
    {"custom_courses", "bank_json", "a question bank", "t.id", Chosen::Alone, "NULL",
     as<placement::Bank>},
    {"custom_courses", "checks_json", "your own class's checks", "t.id", Chosen::Alone, "NULL",
     as<custom::Marks>},
};

/// Each cell of a column, with its row's name and what chooses its record.
std::string select_cells(const RecordColumn& where) {
  return fmt::format(
      "SELECT CAST({} AS TEXT), t.{}, CAST({} AS TEXT) FROM {} t WHERE t.{} IS NOT NULL", where.row,
      where.column, where.by, where.table, where.column);
}

using Cell = std::tuple<std::string, std::string, Kind>;

}  // namespace

DeskRecords::DeskRecords(Connection& db) {
  const Choices choices{db};
  for (const auto& where : record_columns) {
    auto& digests = digests_.emplace_back();
    auto cells = db.prepare(select_cells(where));
    while (cells.step()) {
      const auto [row, text, key] = cells.row().as<Cell>();
      digests.insert_or_assign(
          row, Digest{text.size(), crypto::sha256_hex(text), choices.of(where.chosen, key)});
    }
  }
}

bool DeskRecords::Digest::of(std::string_view text, const std::optional<std::string>& as) const {
  return text.size() == bytes && as == kind && crypto::sha256_hex(text) == sha256;
}

void DeskRecords::read(Connection& db) const {
  const Choices choices{db};
  for (std::size_t at = 0; at < std::size(record_columns); ++at) {
    const auto& where = record_columns[at];
    const auto& desk = digests_.at(at);
    auto cells = db.prepare(select_cells(where));
    while (cells.step()) {
      const auto [row, text, key] = cells.row().as<Cell>();
      const auto kind = choices.of(where.chosen, key);
      // A cell just as this desk has it, read as the same record, reads as this desk's own does.
      if (const auto own = desk.find(row); own != desk.end() && own->second.of(text, kind)) {
        continue;
      }
      try {
        where.read(text, kind);
      } catch (const json::Error& error) {
        throw Refusal(
            "this archive holds {} this desk cannot read in {} ({}): {}; nothing was changed",
            where.records, where.table, text::quoted(row), text::quoted(error.what()));
      }
    }
  }
}

}  // namespace reva::domain::portability
