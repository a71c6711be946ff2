/*
 * Turns the earlier routine's rows into one PrimaryRecord per study day, noting on it the reasons
 * to hold that day back. Two kinds of trouble are kept apart: a broken identity or crosswalk
 * throws a Refusal that ends the whole inspection, while odd content adds a RecoveryReason and
 * leaves the other days alone. The records point into the LegacyTables they were read from, so
 * those tables must outlive them unchanged.
 */
#include "legacy/inspect.hpp"

#include <set>

#include "base/lists.hpp"
#include "base/text.hpp"
#include "base/time.hpp"
#include "legacy/quizzes.hpp"
#include "storage/migrations.hpp"

namespace reva::storage::primary_import {
namespace {

using enum RecoveryReason;

/// The version that gave every day its identity.
constexpr std::uint32_t oldest_schema = 7;

// An empty text counts as absent, as a NULL or a value of another type already does.
std::optional<std::string> filled(const LegacyRow& row, std::string_view column) {
  auto text = row.text(column);
  return text == "" ? std::nullopt : text;
}

std::string saved_identity(const LegacyTables& tables, const std::string& date) {
  const auto* row = tables.identities_by_date.only(date);
  // A null row means either no identity or several for the date, so this one check covers both.
  if (!row) throw Refusal("Session {} must have exactly one saved primary identity.", date);
  auto identity = row->text("session_id").value_or("");
  if (text::is_blank(identity)) throw Refusal("A saved primary identity is empty or malformed.");
  return identity;
}

void check_crosswalk(const LegacyTables& tables, const std::string& date,
                     const std::string& identity) {
  const auto* row = tables.crosswalk_by_date.only(date);
  // A column that is NULL or not text compares unequal here, so it is refused like a wrong value.
  if (!row || row->text("entity_id") != identity || row->text("entity_kind") != "primary_session") {
    throw Refusal("Session {} has an inconsistent identity crosswalk.", date);
  }
}

/// A concept says what was studied only if the day was ever begun.
std::optional<std::string> resolve_focus(const PrimaryRecord& record) {
  // The day's own focus wins, whatever its status.
  if (auto stated = filled(*record.day, "focus")) return stated;
  // A skipped day with a start time counts as begun, a pending one does not even with a start
  // time, and a completed or running day needs none.
  const bool begun = lists::one_of(record.status, {"completed", "in_progress"}) ||
                     (record.status != "pending" && filled(*record.day, "started_at"));
  return begun && record.concept_ ? filled(*record.concept_, "focus") : std::nullopt;
}

// False when the day has no focus or no concept, which have reasons of their own. A concept whose
// focus is NULL or empty does mismatch a day that has one.
bool focus_mismatch(const PrimaryRecord& record) {
  return record.focus && record.concept_ && record.concept_->text("focus") != record.focus;
}

/// The one lesson of the day's date and concept.
const LegacyRow* choose_course(const PrimaryRecord& record, std::span<const LegacyRow> of_the_day) {
  const auto concept_id = record.day->integer("concept_id");
  // Without the test for an id, a day that has none would match a lesson that has none, since two
  // absent values compare equal.
  if (!concept_id || !record.focus || focus_mismatch(record)) return nullptr;
  const LegacyRow* chosen = nullptr;
  for (const auto& course : of_the_day) {
    if (course.integer("concept_id") != concept_id) continue;
    // A second match gives null rather than the first lesson, and find_reasons then reports the
    // day as ambiguous.
    if (chosen) return nullptr;
    chosen = &course;
  }
  return chosen;
}

// The checks are independent, so one day can gather several reasons, listed in the order of the
// checks and not of the enum. Focus and course must be resolved on the record beforehand.
std::vector<RecoveryReason> find_reasons(const LegacyTables& tables, const PrimaryRecord& record) {
  const LegacyRow& day = *record.day;
  const bool has_courses = !tables.courses_by_date.with(record.service_date).empty();

  std::vector<RecoveryReason> reasons;
  const auto note = [&](RecoveryReason reason, bool applies) {
    if (applies) reasons.push_back(reason);
  };
  note(UnreadableServiceDate, !time::parse_date(record.service_date));
  note(UnexpectedStatus,
       !lists::one_of(record.status, {"pending", "in_progress", "completed", "skipped"}));
  note(UnexpectedStep,
       !lists::one_of(record.legacy_step, {"quiz", "done", "review", "course", "tambrel"}));
  note(UnexpectedSessionType,
       !lists::one_of(day.text("session_type").value_or(""), {"lesson", "pop_quiz"}));
  // A missing value, or one not stored as an integer, becomes -1 and is caught with the negatives;
  // 0 passes.
  note(BadReadingSeconds, day.integer("reading_seconds").value_or(-1) < 0);
  note(UnresolvedSubject, !record.focus);
  note(MissingConcept, day.integer("concept_id") && !record.concept_);
  note(FocusMismatch, focus_mismatch(record));
  // Looked at only once a lesson is chosen. A NULL in the column counts as unreadable too.
  note(UnreadableResources,
       record.course && !record.course->parsed<std::vector<Json>>("resources_json"));
  // Covers more than two equal candidates: a day of concept 4 whose date has a single lesson, of
  // concept 5, also ends up here.
  note(AmbiguousCourse, has_courses && !record.course);
  // Having no lesson at all matters only to a day that stopped in the middle of one.
  note(MissingCourse,
       !has_courses && record.status == "in_progress" && record.legacy_step == "course");
  note(MissingCompletionTime, record.finished() && !filled(day, "completed_at"));
  note(UnreadableAssessment, !quizzes_readable(tables, record.service_date));
  return reasons;
}

PrimaryRecord classify(const LegacyTables& tables, const LegacyRow& day, const std::string& date,
                       const std::string& identity) {
  PrimaryRecord record{.session_id = identity,
                       .service_date = date,
                       .status = day.text("status").value_or(""),
                       .legacy_step = day.text("current_step").value_or(""),
                       .day = &day,
                       .concept_ = tables.concepts_by_id.only(day.cell("concept_id"))};
  // The order is fixed: choose_course reads the focus, and find_reasons reads both the focus and
  // the course.
  record.focus = resolve_focus(record);
  record.course = choose_course(record, tables.courses_by_date.with(date));
  for (const auto& attempt : tables.attempts_by_date.with(date)) {
    // An attempt whose id is not text is left off this list, but quizzes_readable still examines
    // it.
    if (const auto id = attempt.text("id")) record.attempt_ids.push_back(*id);
  }
  record.reasons = find_reasons(tables, record);
  return record;
}

}  // namespace

void require_known_schema(Connection& db) {
  const auto version = db.one<std::uint32_t>("PRAGMA user_version");
  // Takes the last migration for the newest, so the list must not be empty and must ascend by
  // version.
  const auto newest_schema = migrations::all().back().version;
  if (version < oldest_schema || version > newest_schema) {
    throw Refusal("Primary import requires schema v{} to v{}, found v{}.", oldest_schema,
                  newest_schema, version);
  }
  migrations::applied_count(db);
}

std::vector<PrimaryRecord> inspect(const LegacyTables& tables) {
  std::vector<PrimaryRecord> records;
  std::set<std::string> identities;
  for (const auto& day : tables.days) {
    const auto date = day.text("date");
    // Only a date that is not readable text stops the run. Text that is no date, such as "soon",
    // goes on and becomes a reason on its day.
    if (!date) {
      throw Refusal(
          "A primary session has a non-text service date; original bytes must be repaired before "
          "migration.");
    }
    const std::string identity = saved_identity(tables, *date);
    // Also catches two days with the same date, since both look up the same identity row.
    if (!identities.insert(identity).second) {
      throw Refusal("Two primary rows share a saved identity.");
    }
    check_crosswalk(tables, *date, identity);
    records.push_back(classify(tables, day, *date, identity));
  }
  // Each day has by now matched one identity and one crosswalk row of its own, so a differing
  // count means leftovers: 3 days with 4 identities leave one without a day. Rows with a NULL date
  // are in size() and so are refused as well.
  if (tables.identities_by_date.size() != records.size() ||
      tables.crosswalk_by_date.size() != records.size()) {
    throw Refusal("A primary identity or crosswalk has no original session.");
  }
  return records;
}

}  // namespace reva::storage::primary_import
