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

#include "base/json.hpp"
#include "base/json/document.hpp"
#include "storage/statement.hpp"

/// The profile archive: the learner's whole study database as one JSON file of plain tables.
/// Refusals are `Refusal`s that the learner reads as they stand.
namespace reva::domain::portability {

inline constexpr std::string_view format_tag = "vellacord-desk.profile";
/// The newest archive format this build reads and the one it writes.
inline constexpr std::uint32_t archive_format = 1;

/// One value of the archive as it was written, of whatever JSON type.
using Cell = json::Node;

struct Table {
  std::vector<std::string> columns;
  /// One cell for each column, in the same order.
  std::vector<std::vector<Cell>> rows;
  /// Of a table read from an archive's text, which leaves `rows` empty: the text of its rows, read
  /// again a row at a time whenever they are wanted, and their number. Valid while that text is.
  std::string_view rows_text;
  std::uint64_t rows_in_text = 0;
};

std::uint64_t row_count(const Table& table);
/// Hands each row of the table to `each` in turn, whether it is held or read from the text.
void for_each_row(const Table& table, const std::function<void(std::span<const Cell>)>& each);

/// By name, in byte order.
using Tables = std::map<std::string, Table, std::less<>>;

struct Archive {
  std::string format{format_tag};
  std::uint32_t schema_version = archive_format;
  std::string app_version;
  std::uint32_t database_version = 0;
  std::string exported_at;
  std::string checksum;
  Tables tables;
};

struct ArchiveSummary {
  std::string exported_at;
  std::string app_version;
  std::uint32_t database_version = 0;
  std::uint64_t tables = 0;
  std::uint64_t rows = 0;
  std::uint64_t classes = 0;
  std::uint64_t lessons = 0;
  std::uint64_t schedules = 0;
};
BOOST_DESCRIBE_STRUCT(ArchiveSummary, (),
                      (exported_at, app_version, database_version, tables, rows, classes, lessons,
                       schedules))

/// A value of the database bound back into it. Its text is the cell's own, not a copy.
using Value = std::variant<std::nullopt_t, std::int64_t, double, std::string_view, db::Blob>;

/// The value of one column of a result row as a cell.
Cell cell(const db::Row& row, int column);
/// Writes that cell's canonical text without making it first.
void write_cell(json::Writer& out, const db::Row& row, int column);
/// A cell as the value to insert, valid while the cell is.
Value bind(const Cell& cell);
/// The bytes of a blob cell's hexadecimal digits, of either case.
db::Blob blob_of(std::string_view digits);

/// The compact text of one value as the desk writes it, every key and string spelled plainly,
/// its members in the order they were written.
std::string plain_text(const Cell& cell);
/// The canonical compact text of the tables, which the checksum is taken of.
std::string canonical_text(const Tables& tables);
/// The canonical compact text of the whole archive: the file's entire content.
std::string canonical_text(const Archive& archive);
/// The same, around the canonical text of its tables, which the caller has written already.
std::string canonical_text(const Archive& archive, std::string_view tables_text);
/// 64 lower-case hex digits.
std::string checksum(const Tables& tables);

/// Checks the whole text of an archive file, and answers its tables as pieces of that text: the
/// answer is valid while the text is. No more than a row of it is ever parsed at once.
Archive read(std::string_view text);

/// Takes an archive's rows while its text is read, a row at a time. Whatever it throws ends the
/// reading and comes out of `read_rows`.
class RowSink {
 public:
  virtual ~RowSink() = default;
  /// Met where the tables begin, once the record around them has been read and the text of the
  /// tables matches the checksum.
  virtual void begin(const Archive& archive) = 0;
  /// A table's name and columns, met before its rows and in ascending order of the names: answers,
  /// for each column, the place its cells take in `value`, or -1 for cells it does not want.
  virtual std::vector<int> table(std::string_view name,
                                 const std::vector<std::string>& columns) = 0;
  /// A wanted cell of the current row, as the value to insert; valid during the call alone.
  virtual void value(int place, const Value& value) = 0;
  /// Every cell of the current row has been met.
  virtual void row() = 0;
};

/// Reads the text of an archive as the desk writes it, in one pass: the record first, its tables
/// in ascending order of the names, each table's columns before its rows, each wanted cell a plain
/// value or a blob. Hands each row to `sink` as it is read, and answers the archive as `read`
/// does once the whole text was read and checked. Answers nothing where the text departs from
/// that form or from what `read` accepts: `read` then tells whether, and why, it is refused.
std::optional<Archive> read_rows(std::string_view text, RowSink& sink);
ArchiveSummary summarize(const Archive& archive);
/// Rows by table name.
using RowCounts = std::map<std::string, std::uint64_t, std::less<>>;
/// The summary of an archive whose rows were counted apart from it.
ArchiveSummary summarize(const Archive& archive, const RowCounts& rows);

}  // namespace reva::domain::portability
