#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "storage/sqlite.hpp"

/// The tables of the earlier daily routine enforce no types, so any column may hold anything.
namespace reva::storage::primary_import {

/// A stored value. A blob, or a text that is not UTF-8, is of no more use than a NULL.
using Cell = std::variant<std::monostate, std::int64_t, double, std::string>;

class LegacyRow {
 public:
  static LegacyRow from_row(const db::Row& row);

  /// NULL for a column that the row lacks.
  const Cell& cell(std::string_view column) const;

  /// The column's value, if it has that type.
  std::optional<std::string> text(std::string_view column) const;
  std::optional<std::int64_t> integer(std::string_view column) const;
  /// An integer counts too, an infinity does not.
  std::optional<double> number(std::string_view column) const;

  /// The column's text, if it is JSON that reads as a `T`.
  template <class T = Json>
  std::optional<T> parsed(std::string_view column) const {
    const auto* stored = std::get_if<std::string>(&cell(column));
    return stored ? json::try_read<T>(*stored) : std::nullopt;
  }

 private:
  std::map<std::string, Cell, std::less<>> cells_;
};

/// Rows grouped by the value that they are looked up by.
class LegacyTable {
 public:
  using KeyOf = std::function<Cell(const LegacyRow&)>;

  LegacyTable(std::vector<LegacyRow> rows, const KeyOf& key_of);
  LegacyTable(std::vector<LegacyRow> rows, std::string_view key_column);

  /// In the order they were read. No row has the key NULL.
  std::span<const LegacyRow> with(const Cell& key) const;
  /// Null unless exactly one row has the key.
  const LegacyRow* only(const Cell& key) const;
  std::size_t size() const { return size_; }

 private:
  std::map<Cell, std::vector<LegacyRow>> groups_;
  std::size_t size_;
};

/// Everything that the import reads of the earlier daily routine.
struct LegacyTables {
  explicit LegacyTables(Connection& db);

  /// One row for each study day, by date.
  std::vector<LegacyRow> days;
  LegacyTable identities_by_date;
  LegacyTable crosswalk_by_date;
  LegacyTable concepts_by_id;
  LegacyTable courses_by_date;
  LegacyTable exit_questions_by_course;
  LegacyTable exercises_by_course;
  LegacyTable attempts_by_date;
  LegacyTable rounds_by_attempt;
  LegacyTable work_by_round;
  LegacyTable quiz_settings_by_date;
};

}  // namespace reva::storage::primary_import
