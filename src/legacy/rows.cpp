/*
 * Loads the earlier routine's tables into memory and groups their rows for lookup. Each SQL value
 * becomes a Cell, each row a map from column name to Cell, and each LegacyTable a map from key to
 * rows. The typed readers give nothing when the stored type differs, so callers see a mismatch as
 * an absence. LegacyTables runs all its queries on construction, and the spans and row pointers
 * handed out later point into it.
 */
#include "legacy/rows.hpp"

#include <cmath>
#include <utility>

#include "base/unicode.hpp"

namespace reva::storage::primary_import {
namespace {

// Types are kept as stored, without conversion, so the integer 5 and the text "5" are different
// keys and do not find each other.
Cell read_cell(const db::Row& row, int column) {
  using enum db::Row::Type;
  const auto type = row.type(column);
  if (type == Integer) return row.get<std::int64_t>(column);
  if (type == Real) return row.get<double>(column);
  if (type == Text && unicode::is_valid(row.bytes(column))) return std::string{row.bytes(column)};
  return {};
}

template <class T>
std::optional<T> held(const Cell& cell) {
  const auto* value = std::get_if<T>(&cell);
  return value ? std::optional{*value} : std::nullopt;
}

/// A quiz setting's key ends in its day: "quiz_result:2024-05-01".
Cell date_of_setting(const LegacyRow& setting) {
  const auto key = setting.text("key").value_or("");
  const auto colon = key.rfind(':');
  // Cutting at the last colon turns "quiz_result:2024-05-01" into "2024-05-01". A key without a
  // colon gives NULL, which puts the setting in no group.
  return colon == std::string::npos ? Cell{} : Cell{key.substr(colon + 1)};
}

}  // namespace

LegacyRow LegacyRow::from_row(const db::Row& row) {
  LegacyRow read;
  for (int column = 0; column < row.column_count(); ++column) {
    read.cells_.emplace(row.column_name(column), read_cell(row, column));
  }
  return read;
}

const Cell& LegacyRow::cell(std::string_view column) const {
  // Static, so that the reference returned for a lacking column stays valid.
  static const Cell null;
  const auto found = cells_.find(column);
  return found == cells_.end() ? null : found->second;
}

std::optional<std::string> LegacyRow::text(std::string_view column) const {
  return held<std::string>(cell(column));
}

std::optional<std::int64_t> LegacyRow::integer(std::string_view column) const {
  return held<std::int64_t>(cell(column));
}

// The integer 3 reads as 3.0; text is not converted, even if it looks like a number.
std::optional<double> LegacyRow::number(std::string_view column) const {
  if (const auto whole = integer(column)) return static_cast<double>(*whole);
  const auto real = held<double>(cell(column));
  return real && std::isfinite(*real) ? real : std::nullopt;
}

// The size is that of the rows handed in, including those with a NULL key that no group holds.
// inspect relies on this to notice identities without a day.
LegacyTable::LegacyTable(std::vector<LegacyRow> rows, const KeyOf& key_of) : size_(rows.size()) {
  for (auto& row : rows) {
    // A copy, since the row is moved away while its key is still needed.
    const Cell key = key_of(row);
    if (key != Cell{}) groups_[key].push_back(std::move(row));
  }
}

LegacyTable::LegacyTable(std::vector<LegacyRow> rows, std::string_view key_column)
    : LegacyTable(std::move(rows), [&](const LegacyRow& row) { return row.cell(key_column); }) {}

std::span<const LegacyRow> LegacyTable::with(const Cell& key) const {
  const auto found = groups_.find(key);
  if (found == groups_.end()) return {};
  return found->second;
}

// Duplicates look the same as no row at all; a caller that must tell them apart has to use with().
const LegacyRow* LegacyTable::only(const Cell& key) const {
  const auto rows = with(key);
  return rows.size() == 1 ? &rows.front() : nullptr;
}

// Groups keep the order of their query, so ORDER BY here decides the order in which with() gives
// lessons and attempts. Only concepts that some day refers to are loaded.
LegacyTables::LegacyTables(Connection& db)
    : days(db.all<LegacyRow>("SELECT * FROM sessions ORDER BY date")),
      identities_by_date(db.all<LegacyRow>("SELECT * FROM primary_session_ids"), "legacy_date"),
      crosswalk_by_date(
          db.all<LegacyRow>("SELECT * FROM legacy_crosswalk WHERE legacy_table = 'sessions'"),
          "legacy_key"),
      concepts_by_id(
          db.all<LegacyRow>("SELECT * FROM concepts WHERE id IN (SELECT concept_id FROM sessions)"),
          "id"),
      courses_by_date(db.all<LegacyRow>("SELECT * FROM courses ORDER BY id"), "session_date"),
      exit_questions_by_course(db.all<LegacyRow>("SELECT * FROM exit_questions ORDER BY id"),
                               "course_id"),
      exercises_by_course(db.all<LegacyRow>("SELECT * FROM course_exercises"), "course_id"),
      attempts_by_date(db.all<LegacyRow>(R"sql(
          SELECT * FROM assessment_attempts WHERE owner_kind = 'legacy_primary' ORDER BY id)sql"),
                       "owner_key"),
      rounds_by_attempt(db.all<LegacyRow>(R"sql(
          SELECT r.* FROM assessment_rounds r JOIN assessment_attempts a ON a.id = r.attempt_id
          WHERE a.owner_kind = 'legacy_primary')sql"),
                        "attempt_id"),
      work_by_round(db.all<LegacyRow>(R"sql(
          SELECT w.* FROM assessment_work w
          JOIN assessment_rounds r ON r.id = w.round_id
          JOIN assessment_attempts a ON a.id = r.attempt_id
          WHERE a.owner_kind = 'legacy_primary')sql"),
                    "round_id"),
      quiz_settings_by_date(db.all<LegacyRow>("SELECT * FROM legacy_assessment_config"),
                            date_of_setting) {}

}  // namespace reva::storage::primary_import
