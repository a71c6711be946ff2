/*
 * Copies a desk's database into an archive, either as finished JSON text or as tables held in
 * memory. Both ways leave out the working tables, read the columns of the others and pass their
 * rows through the same filter, which drops settings that are not carried. The text is written in
 * one pass with zeros for its checksum, which is filled in once the bytes of the tables are there
 * to hash.
 */
#include "portability/profile.hpp"

#include <algorithm>
#include <array>
#include <ranges>

#include "base/crypto.hpp"
#include "base/text.hpp"
#include "portability/identifiers.hpp"
#include "storage/config.hpp"

namespace reva::domain::portability {
namespace {

/// Working records of this desk, which no archive carries.
constexpr std::array<std::string_view, 5> working_tables = {"agent_calls", "lesson_video",
                                                            "generation_jobs", "schema_migrations",
                                                            "study_preparation_jobs"};

/// Where the table keeps the keys of settings, of which an export leaves out this desk's own.
std::optional<int> setting_keys(std::string_view table, const std::vector<std::string>& columns) {
  if (table != "config") return std::nullopt;
  const auto found = std::ranges::find(columns, "key");
  if (found == columns.end()) return std::nullopt;
  // Both SELECTs list the columns in this same order, so the place found is also the cell's index
  // in a row: with the columns "key" and "value" it is 0.
  return static_cast<int>(found - columns.begin());
}

bool exported(const db::Row& row, std::optional<int> setting_key) {
  if (!setting_key) return true;
  const auto* declared = db::declared_setting(row.bytes(*setting_key));
  // A key that no setting is declared for is carried; only a declared one not marked `Carried`
  // stays behind.
  return declared == nullptr || declared->archived() == db::Archived::Carried;
}

Table read_table(Connection& db, std::string_view name, std::vector<std::string> columns) {
  Table table{.columns = std::move(columns)};
  auto select =
      db.prepare(fmt::format("SELECT {} FROM {}", column_list(table.columns), identifier(name)));
  const int count = static_cast<int>(table.columns.size());
  const auto setting_key = setting_keys(name, table.columns);
  while (select.step()) {
    const auto row = select.row();
    // Skipped before a row is added, so that a setting left out leaves no empty row.
    if (!exported(row, setting_key)) continue;
    auto& cells = table.rows.emplace_back();
    cells.reserve(count);
    for (int column = 0; column < count; ++column) cells.push_back(cell(row, column));
  }
  return table;
}

std::size_t database_bytes(Connection& db) {
  // 250 pages of 4096 bytes make 1,024,000: an estimate to reserve by, not a bound on the text.
  return static_cast<std::size_t>(db.one<std::int64_t>("PRAGMA page_count") *
                                  db.one<std::int64_t>("PRAGMA page_size"));
}

}  // namespace

std::vector<std::string> exportable_tables(Connection& db) {
  auto names = db.all<std::string>(
      "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
      "ORDER BY name");
  std::erase_if(names, [](const auto& name) {
    return std::ranges::find(working_tables, name) != working_tables.end();
  });
  return names;
}

std::vector<std::string> columns_of(Connection& db, std::string_view table) {
  std::vector<std::string> columns;
  auto pragma = db.prepare(fmt::format("PRAGMA table_info({})", identifier(table)));
  while (pragma.step()) columns.push_back(pragma.row().get<std::string>(1));
  return columns;
}

std::uint32_t user_version(Connection& db) {
  return static_cast<std::uint32_t>(db.one<std::int64_t>("PRAGMA user_version"));
}

ExportedText export_text(Connection& db, std::string_view app_version, Instant now) {
  // An archive of the tables' names and columns alone: their rows go straight into the text.
  Archive archive{.app_version = std::string{app_version},
                  .database_version = user_version(db),
                  .exported_at = time::rfc3339_seconds(now)};
  // The whole file is written into one buffer, its checksum filled in once the tables follow it.
  archive.checksum = std::string(64, '0');
  std::string header = canonical_text(archive, "");
  // Without its outer closing brace the header ends where the value of "tables" must follow; the
  // brace is written back after the tables.
  header.pop_back();
  constexpr std::string_view after_checksum = "\",\"tables\":";
  // Counted from the end: 11 characters follow the checksum, which has 64, so in a header of 200
  // it starts at 125.
  const std::size_t checksum_at = header.size() - after_checksum.size() - archive.checksum.size();

  RowCounts rows;
  json::Writer out{json::Writer::Layout::Compact};
  // The text is about as long as the file: room for it spares copying what is written as it
  // grows, and pages are only taken as the text reaches them.
  out.reserve(header.size() + database_bytes(db));
  out.verbatim(header);
  out.open('{');
  for (const auto& name : exportable_tables(db)) {
    auto columns = columns_of(db, name);
    if (columns.empty()) continue;
    out.key(name);
    out.open('{');
    out.key("columns");
    out.open('[');
    for (const auto& column : columns) out.item(), out.string(column);
    out.close(']');
    out.key("rows");
    out.open('[');
    auto select =
        db.prepare(fmt::format("SELECT {} FROM {}", column_list(columns), identifier(name)));
    const int count = static_cast<int>(columns.size());
    const auto setting_key = setting_keys(name, columns);
    // Looked up before the first row, so that a table with no rows still has its entry.
    auto& counted = rows[name];
    while (select.step()) {
      const auto row = select.row();
      if (!exported(row, setting_key)) continue;
      out.item();
      out.open('[');
      for (int column = 0; column < count; ++column) out.item(), write_cell(out, row, column);
      out.close(']');
      ++counted;
    }
    out.close(']');
    out.close('}');
    archive.tables.emplace(name, Table{.columns = std::move(columns)});
  }
  out.close('}');
  out.verbatim("}");
  auto text = out.take();
  // The checksum covers the value of "tables" alone, from its opening brace to its closing one;
  // the 1 taken off is the outer brace.
  const std::string_view tables_text{text.data() + header.size(), text.size() - header.size() - 1};
  archive.checksum = crypto::sha256_hex(tables_text);
  // A SHA-256 in hex is 64 characters, as long as the zeros it replaces, so nothing after it
  // moves.
  text.replace(checksum_at, archive.checksum.size(), archive.checksum);
  return {std::move(text), summarize(archive, rows)};
}

Archive export_archive(Connection& db, std::string_view app_version, Instant now) {
  Archive archive{.app_version = std::string{app_version},
                  .database_version = user_version(db),
                  .exported_at = time::rfc3339_seconds(now)};
  for (const auto& name : exportable_tables(db)) {
    auto columns = columns_of(db, name);
    if (columns.empty()) continue;
    archive.tables.emplace(name, read_table(db, name, std::move(columns)));
  }
  archive.checksum = checksum(archive.tables);
  return archive;
}

}  // namespace reva::domain::portability
