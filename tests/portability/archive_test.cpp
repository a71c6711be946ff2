#include "portability/archive.hpp"

#include <cmath>
#include <limits>

#include <gmock/gmock.h>

#include "base/crypto.hpp"
#include "base/text.hpp"
#include "storage/sqlite.hpp"
#include "support/sandbox.hpp"

namespace reva::domain::portability {
namespace {

/// The cell that the database makes of a literal, by way of a one-column query.
Cell cell_of(std::string_view literal) {
  Connection db{test::sandbox() / "values.db"};
  auto query = db.prepare(fmt::format("SELECT {}", literal));
  EXPECT_TRUE(query.step());
  return cell(query.row(), 0);
}

std::string text_of(const Cell& cell) {
  return canonical_text(Tables{{"t", {.columns = {"v"}, .rows = {{cell}}}}});
}

/// The cell's text as the export writes it straight from the row.
std::string written_from_row(std::string_view literal) {
  Connection db{test::sandbox() / "values.db"};
  auto query = db.prepare(fmt::format("SELECT {}", literal));
  EXPECT_TRUE(query.step());
  json::Writer out{json::Writer::Layout::Compact};
  write_cell(out, query.row(), 0);
  return out.take();
}

std::string written(std::string_view literal) {
  const auto text = text_of(cell_of(literal));
  const std::string_view prefix = R"({"t":{"columns":["v"],"rows":[[)";
  EXPECT_TRUE(text.starts_with(prefix)) << text;
  return text.substr(prefix.size(), text.size() - prefix.size() - 4);
}

/// What a cell becomes once bound, as SQLite reads it back: its type, then its value.
std::string stored(const Cell& cell) {
  Connection db{test::sandbox() / "stored.db"};
  db.run("CREATE TABLE IF NOT EXISTS t (v ANY) STRICT");
  db.run("DELETE FROM t");
  auto insert = db.prepare("INSERT INTO t (v) VALUES (?1)");
  std::visit([&](const auto& value) { insert.bind(1, value); }, bind(cell));
  insert.step();
  return db.one<std::string>("SELECT typeof(v) || ' ' || quote(v) FROM t");
}

Cell parsed(std::string_view json) { return json::Node::parse(json); }

TEST(ProfileArchive, EveryValueKeepsItsTypeThereAndBack) {
  const std::vector<std::pair<std::string_view, std::string_view>> forms = {
      {"NULL", "null"},
      {"3", "3"},
      {"-7", "-7"},
      {"3.0", "3.0"},
      {"0.25", "0.25"},
      {"1e20", "1e+20"},
      {"1.5e-7", "1.5e-7"},
      {"-0.0", "-0.0"},
      {"'3'", R"("3")"},
      {"'a\"b\\c\x1f/'", R"("a\"b\\c\u001f/")"},
      {"x'00ff'", R"({"$blob":"00ff"})"},
      {"x''", R"({"$blob":""})"},
      {"CAST(x'61ff' AS TEXT)", "\"a\uFFFD\""},
      {"9e999", "null"},
  };
  for (const auto& [literal, form] : forms) {
    EXPECT_EQ(written(literal), form) << literal;
    EXPECT_EQ(written_from_row(literal), form) << literal;
  }

  for (const auto& [literal, back] :
       std::vector<std::pair<std::string_view, std::string_view>>{{"NULL", "null NULL"},
                                                                  {"3", "integer 3"},
                                                                  {"3.0", "real 3.0"},
                                                                  {"'3'", "text '3'"},
                                                                  {"x'00ff'", "blob X'00FF'"},
                                                                  {"x''", "blob X''"}}) {
    EXPECT_EQ(stored(cell_of(literal)), back) << literal;
  }
}

TEST(ProfileArchive, CellsOfOtherShapesBindOrAreRefused) {
  EXPECT_EQ(stored(parsed("true")), "integer 1");
  EXPECT_EQ(stored(parsed("18446744073709551615")), "real 1.84467440737095516156e+19");
  EXPECT_EQ(stored(parsed(R"({"$blob":"00FF","note":1})")), "blob X'00FF'");
  for (const auto* malformed : {R"({"$blob":"0"})", R"({"$blob":"zz"})"}) {
    EXPECT_EQ(test::error_of([&] { bind(parsed(malformed)); }), "archive holds a malformed value");
  }
  for (const auto* unreadable : {"[1]", R"({"blob":"00"})", R"({"$blob":12})"}) {
    EXPECT_EQ(test::error_of([&] { bind(parsed(unreadable)); }),
              "archive holds an unreadable value");
  }
}

std::string archive_text(std::string_view tables, std::string_view checksum,
                         std::string_view format = format_tag, int schema = 1) {
  return fmt::format(
      R"({{"format":"{}","schema_version":{},"app_version":"0.3.0","database_version":18,)"
      R"("exported_at":"2026-03-01T09:00:00Z","checksum":"{}","tables":{}}})",
      format, schema, checksum, tables);
}

TEST(ProfileArchive, TheReaderTrustsOnlyAWholeUnchangedArchive) {
  const std::string tables = R"({"classroom_programs":{"columns":["id","label"],)"
                             R"("rows":[["german","German"],["rust",null]]}})";
  const auto sum = crypto::sha256_hex(tables);
  const auto good = archive_text(tables, sum);

  const auto archive = read(good);
  EXPECT_EQ(canonical_text(archive), good);
  const auto summary = summarize(archive);
  EXPECT_EQ(json::write(summary),
            R"({"exported_at":"2026-03-01T09:00:00Z","app_version":"0.3.0",)"
            R"("database_version":18,"tables":1,"rows":2,"classes":2,"lessons":0,"schedules":0})");

  // Laid out anew, with a comment beside it, it still reads.
  auto pretty = json::pretty(json::parse(good));
  pretty.insert(1, R"("comment": "mine", )");
  EXPECT_EQ(canonical_text(read(pretty)), good);
  EXPECT_EQ(read(archive_text("{}", crypto::sha256_hex("{}"), format_tag, 0)).tables.size(), 0);

  const auto edited = text::replace_all(good, "German", "Germen");
  const auto retyped = archive_text(text::replace_all(tables, "null", "0"), sum);
  const std::string damaged =
      "this archive is damaged or was edited after it was written; its contents no longer match "
      "its checksum";
  EXPECT_EQ(test::error_of([&] { read(edited); }), damaged);
  EXPECT_EQ(test::error_of([&] { read(retyped); }), damaged);
  EXPECT_EQ(test::error_of([&] { read(archive_text(tables, text::ascii_upper(sum))); }), damaged);
  EXPECT_EQ(test::error_of([&] { read(archive_text(tables, sum, format_tag, 2)); }),
            "this archive was written by a newer version of the app (archive format 2, this "
            "build reads 1)");

  // A text that begins as the desk writes an archive is a damaged copy of one, however it goes
  // wrong: cut short, as a copy or a download that broke off leaves it, written twice, with bytes
  // after it, or edited out of its shape.
  const std::string damaged_copy =
      "this copy of a Vellacord Reva archive is incomplete or damaged, so it cannot be read";
  for (const auto& text :
       {good.substr(0, good.size() / 2), good.substr(0, good.size() - 1), good + good, good + "x",
        good + " {}", text::replace_all(good, R"("exported_at":"2026-03-01T09:00:00Z",)", ""),
        text::replace_all(good, R"("app_version":"0.3.0",)",
                          R"("app_version":"0.3.0","app_version":"0.4.0",)"),
        archive_text(tables, sum, format_tag, -1),
        archive_text(R"({"t":{"columns":[1],"rows":[]}})", sum),
        archive_text(R"({"t":{"columns":[],"rows":[1]}})", sum)}) {
    EXPECT_EQ(test::error_of([&] { read(text); }), damaged_copy) << text;
  }

  const std::string foreign = "this file is not a Vellacord Reva archive";
  for (const auto& text : {archive_text(tables, sum, "Vellacord-desk.profile"), std::string{"[]"},
                           std::string{R"({"tables": {}})"}, std::string{}}) {
    EXPECT_EQ(test::error_of([&] { read(text); }), foreign) << text;
  }
}

}  // namespace
}  // namespace reva::domain::portability
