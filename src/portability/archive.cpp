/*
 * Turns database rows into archive cells and back, and writes archives as canonical JSON text.
 * Tables are streamed in small pieces, which either join into one text or feed a SHA-256 digest,
 * so the checksum and the text cannot drift apart. A table holds its rows either as parsed cells
 * or as unparsed text, and one row walker hides the difference from the writer. Summaries need
 * only row counts.
 */
#include "portability/archive.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/crypto.hpp"
#include "base/error.hpp"
#include "base/unicode.hpp"

namespace reva::domain::portability {
namespace {

constexpr std::string_view blob_key = "$blob";

/// Members in byte order of their keys, as the archive's canonical text has them, or as written.
enum class Order { Sorted, AsWritten };

// Declared ahead because cells and object members write each other recursively. Canonical text
// relies on the default order.
void write_cell(json::Writer& out, const Cell& cell, Order order = Order::Sorted);

void write_members(json::Writer& out, const json::Node::Object& members, Order order) {
  // Sorting pointers leaves the members themselves uncopied and in place; the stable sort keeps
  // members with equal keys in their written order.
  std::vector<const json::Node::Member*> sorted;
  for (const auto& member : members) sorted.push_back(&member);
  if (order == Order::Sorted) std::ranges::stable_sort(sorted, {}, &json::Node::Member::key);
  out.open('{');
  for (const auto* member : sorted) out.key(member->key), write_cell(out, member->value, order);
  out.close('}');
}

void write_cell(json::Writer& out, const Cell& cell, Order order) {
  std::visit(
      [&]<class T>(const T& value) {
        if constexpr (std::same_as<T, std::monostate>) {
          out.verbatim("null");
        } else if constexpr (std::same_as<T, bool>) {
          out.verbatim(value ? "true" : "false");
        } else if constexpr (std::same_as<T, std::int64_t> || std::same_as<T, std::uint64_t>) {
          out.integer(value);
        } else if constexpr (std::same_as<T, double>) {
          out.real(value);
        } else if constexpr (std::same_as<T, std::string>) {
          out.string(value);
        } else if constexpr (std::same_as<T, json::Node::Array>) {
          out.open('[');
          for (const auto& item : value) out.item(), write_cell(out, item, order);
          out.close(']');
        } else {
          write_members(out, value, order);
        }
      },
      cell.content);
}

/// The canonical text of the tables in pieces of at most one row, so that a digest of it never
/// needs it whole.
template <class Sink>
void stream_tables(const Tables& tables, Sink&& sink) {
  // A table t with column a and rows 1 and 2 goes out as `{`, then
  // `"t":{"columns":["a"],"rows":[`, `[1]`, `,[2]`, `]}` and `}`. Any change to these bytes
  // changes every checksum.
  sink("{");
  bool first_table = true;
  for (const auto& [name, table] : tables) {
    json::Writer head{json::Writer::Layout::Compact};
    if (!std::exchange(first_table, false)) head.verbatim(",");
    head.string(name);
    head.verbatim(R"(:{"columns":)");
    head.open('[');
    for (const auto& column : table.columns) head.item(), head.string(column);
    head.close(']');
    head.verbatim(R"(,"rows":[)");
    sink(head.take());
    bool first_row = true;
    for_each_row(table, [&](std::span<const Cell> row) {
      json::Writer line{json::Writer::Layout::Compact};
      if (!std::exchange(first_row, false)) line.verbatim(",");
      line.open('[');
      for (const auto& cell : row) line.item(), write_cell(line, cell);
      line.close(']');
      sink(line.take());
    });
    sink("]}");
  }
  sink("}");
}

// Takes either letter case and gives -1 for anything that is no hex digit, which `blob_of` turns
// into a refusal.
int hex_digit(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return -1;
}

}  // namespace

Cell cell(const db::Row& row, int column) {
  Cell cell;
  switch (row.type(column)) {
    case db::Row::Type::Integer:
      // Negative numbers are held signed and all others unsigned, so -5 and 5 come to lie in
      // different types. The cast cannot lose anything, and `bind` makes both signed again.
      if (const auto number = row.get<std::int64_t>(column); number < 0) {
        cell.content = number;
      } else {
        cell.content = static_cast<std::uint64_t>(number);
      }
      break;
    case db::Row::Type::Real:
      // JSON has no infinity or NaN, so such a real leaves the cell null.
      if (const double number = row.get<double>(column); std::isfinite(number)) {
        cell.content = number;
      }
      break;
    case db::Row::Type::Text: cell.content = unicode::lossy(row.bytes(column)); break;
    case db::Row::Type::Blob:
      // JSON has no bytes either, so a blob becomes an object with one marked member holding hex
      // digits. `bind` recognises it by that key.
      cell.content = json::Node::Object{{std::string{blob_key}, {crypto::hex(row.bytes(column))}}};
      break;
    case db::Row::Type::Null: break;
  }
  return cell;
}

// Writes a column straight from the row without building a cell. Its text must match what `cell`
// and the other `write_cell` give together, so change them in step.
void write_cell(json::Writer& out, const db::Row& row, int column) {
  switch (row.type(column)) {
    case db::Row::Type::Integer: return out.integer(row.get<std::int64_t>(column));
    // The writer writes an infinite real as null, as a cell holds it.
    case db::Row::Type::Real: return out.real(row.get<double>(column));
    // The writer puts U+FFFD for each invalid sequence, just as `unicode::lossy` would.
    case db::Row::Type::Text: return out.string(row.bytes(column));
    case db::Row::Type::Blob:
      out.open('{');
      out.key(blob_key);
      out.string(crypto::hex(row.bytes(column)));
      return out.close('}');
    case db::Row::Type::Null: return out.verbatim("null");
  }
}

db::Blob blob_of(std::string_view digits) {
  // Two digits make a byte, so an odd count is refused before the loop reads in pairs.
  if (digits.size() % 2 != 0) throw Refusal("archive holds a malformed value");
  db::Blob blob;
  blob.bytes.reserve(digits.size() / 2);
  for (std::size_t at = 0; at < digits.size(); at += 2) {
    const int high = hex_digit(digits[at]);
    const int low = hex_digit(digits[at + 1]);
    if (high < 0 || low < 0) throw Refusal("archive holds a malformed value");
    // For "4f" this is 4 * 16 + 15 = 79.
    blob.bytes.push_back(static_cast<char>(high * 16 + low));
  }
  return blob;
}

// The way back from `cell`, but also for cells that came from an archive: a boolean becomes 1 or
// 0, while an array, or an object without a blob's digits, is refused.
Value bind(const Cell& cell) {
  return std::visit(
      []<class T>(const T& value) -> Value {
        if constexpr (std::same_as<T, std::monostate>) {
          return std::nullopt;
        } else if constexpr (std::same_as<T, bool>) {
          return std::int64_t{value ? 1 : 0};
        } else if constexpr (std::same_as<T, std::uint64_t>) {
          // SQLite integers are signed 64-bit, so a number above 9223372036854775807 is bound as a
          // real, which may round it: 18446744073709551615 becomes 18446744073709551616.
          if (std::in_range<std::int64_t>(value)) return static_cast<std::int64_t>(value);
          return static_cast<double>(value);
        } else if constexpr (std::same_as<T, std::int64_t> || std::same_as<T, double>) {
          return value;
        } else if constexpr (std::same_as<T, std::string>) {
          return std::string_view{value};
        } else if constexpr (std::same_as<T, json::Node::Object>) {
          const auto blob = std::ranges::find(value, blob_key, &json::Node::Member::key);
          const auto* digits =
              blob == value.end() ? nullptr : std::get_if<std::string>(&blob->value.content);
          if (digits == nullptr) throw Refusal("archive holds an unreadable value");
          return blob_of(*digits);
        } else {
          throw Refusal("archive holds an unreadable value");
        }
      },
      cell.content);
}

std::string plain_text(const Cell& cell) {
  json::Writer out{json::Writer::Layout::Compact};
  // Object members stay in the order in which the cell holds them, unlike in the canonical text.
  write_cell(out, cell, Order::AsWritten);
  return out.take();
}

std::string canonical_text(const Tables& tables) {
  std::string text;
  stream_tables(tables, [&](std::string_view piece) { text += piece; });
  return text;
}

std::string canonical_text(const Archive& archive) {
  return canonical_text(archive, canonical_text(archive.tables));
}

// For a caller that has the tables' text already. It is inserted unchecked, so it must be what
// `canonical_text` gives for these tables. The checksum is written as the archive holds it, not
// worked out here.
std::string canonical_text(const Archive& archive, std::string_view tables_text) {
  json::Writer out{json::Writer::Layout::Compact};
  out.open('{');
  out.key("format"), out.string(archive.format);
  out.key("schema_version"), out.integer(std::uint64_t{archive.schema_version});
  out.key("app_version"), out.string(archive.app_version);
  out.key("database_version"), out.integer(std::uint64_t{archive.database_version});
  out.key("exported_at"), out.string(archive.exported_at);
  out.key("checksum"), out.string(archive.checksum);
  out.key("tables"), out.verbatim(tables_text);
  out.close('}');
  return out.take();
}

// Covers the tables alone, so the export time or version can differ without changing it. The
// digest equals that of the tables' whole canonical text, since where the pieces are cut does not
// matter.
std::string checksum(const Tables& tables) {
  crypto::Sha256 digest;
  stream_tables(tables, [&](std::string_view piece) { digest.add(piece); });
  return digest.hex();
}

std::uint64_t row_count(const Table& table) {
  // Text takes precedence over parsed rows, here and in `for_each_row`; the two must agree, or
  // counts would not match the rows visited.
  return table.rows_text.empty() ? table.rows.size() : table.rows_in_text;
}

void for_each_row(const Table& table, const std::function<void(std::span<const Cell>)>& each) {
  // Rows held as text are parsed during the walk, so each walk over them costs a parse.
  if (table.rows_text.empty()) {
    for (const auto& row : table.rows) each(row);
    return;
  }
  // The text was checked whole when it was read: each of its rows is a sequence.
  json::Node::parse_items(table.rows_text,
                          [&](json::Node& row) { each(std::get<json::Node::Array>(row.content)); });
}

ArchiveSummary summarize(const Archive& archive) {
  RowCounts rows;
  for (const auto& [name, table] : archive.tables) rows.emplace(name, row_count(table));
  return summarize(archive, rows);
}

// The number of tables comes from the archive, but the row counts come from `rows`, which the
// caller may have counted separately.
ArchiveSummary summarize(const Archive& archive, const RowCounts& rows) {
  const auto rows_of = [&](std::string_view table) -> std::uint64_t {
    const auto found = rows.find(table);
    // An absent table counts as zero: 3 study sessions, 4 classroom sessions and no language table
    // make 7 lessons.
    return found == rows.end() ? 0 : found->second;
  };
  ArchiveSummary summary{.exported_at = archive.exported_at,
                         .app_version = archive.app_version,
                         .database_version = archive.database_version,
                         .tables = archive.tables.size()};
  for (const auto& [name, count] : rows) summary.rows += count;
  summary.classes = rows_of("classroom_programs");
  summary.lessons =
      rows_of("study_sessions") + rows_of("classroom_sessions") + rows_of("language_sessions");
  summary.schedules = rows_of("classroom_schedule_slots");
  return summary;
}

}  // namespace reva::domain::portability
