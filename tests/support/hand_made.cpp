/*
 * Edits cells and settings of an archive held in memory and writes it out as text. The edits touch
 * only the tables and leave the checksum as it was, so `resealed` comes last and computes it from
 * the tables as they then stand. Some helpers return the edit as a function, to be run later on
 * the archive it is given.
 */
#include "support/hand_made.hpp"

#include <algorithm>
#include <stdexcept>

namespace reva::test {
namespace {

using domain::portability::Cell;
using domain::portability::Table;

std::size_t place_of(const Table& table, std::string_view column) {
  // An unknown column gives the number of columns, say 3 of 3, and the callers' `at` then throws
  // std::out_of_range.
  return std::ranges::find(table.columns, column) - table.columns.begin();
}

}  // namespace

void edit_text(Archive& archive, std::string_view table, std::string_view column,
               const std::function<void(std::string&)>& change) {
  auto& edited = archive.tables.at(std::string{table});
  // The table needs at least one row, and the cell has to hold text: `std::get` throws for any
  // other content.
  change(std::get<std::string>(edited.rows.front().at(place_of(edited, column)).content));
}

void edit_json(Archive& archive, std::string_view table, std::string_view column,
               const std::function<void(Json&)>& change) {
  edit_text(archive, table, column, [&](std::string& text) {
    auto value = json::parse(text);
    change(value);
    text = json::write(value);
  });
}

void set_cell(Archive& archive, std::string_view table, std::string_view column,
              std::string_view value, std::string_view row) {
  auto& edited = archive.tables.at(std::string{table});
  const auto named = std::ranges::find_if(edited.rows, [&](const std::vector<Cell>& cells) {
    const auto* key = cells.front().as<std::string>();
    // An empty `row` accepts the first row at once. Otherwise a row whose first column is not text
    // is passed over.
    return row.empty() || (key && *key == row);
  });
  if (named == edited.rows.end()) throw std::logic_error("the archive has no such row to edit");
  named->at(place_of(edited, column)) = Cell::parse(value);
}

void set_setting(Archive& archive, std::string_view key, std::string_view value) {
  auto& config = archive.tables.at("config");
  const auto key_at = place_of(config, "key");
  // The old row goes first, so that the key stands once afterwards, whether or not the archive had
  // it.
  std::erase_if(config.rows, [&](const std::vector<Cell>& row) {
    const auto* named = row.at(key_at).as<std::string>();
    return named && *named == key;
  });
  std::vector<Cell> row(config.columns.size());
  row.at(key_at).content = std::string{key};
  row.at(place_of(config, "value")).content = std::string{value};
  config.rows.push_back(std::move(row));
}

std::string resealed(Archive archive) {
  // Has to precede the writing, as the text is made from the archive with its checksum. The
  // archive is a copy, so the caller's keeps the old one.
  archive.checksum = domain::portability::checksum(archive.tables);
  return domain::portability::canonical_text(archive);
}

std::function<void(Archive&)> tutor_as_array(std::string table, std::string column,
                                             std::string command) {
  // Captured by value, since the function runs after these parameters are gone.
  return [=](Archive& archive) {
    edit_json(archive, table, column, [&](Json& settings) {
      settings["tutor"] = Json::array({"custom", "default", command});
    });
  };
}

void add_unknown_class_field(Archive& archive) {
  edit_json(archive, "classes", "configuration_json",
            [](Json& settings) { settings["note"] = "hello"; });
}

std::function<void(Archive&)> nul_keyed_command(std::string command) {
  return [=](Archive& archive) {
    edit_json(archive, "enrollment_drafts", "configuration_json", [&](Json& settings) {
      // The length is given because a plain literal would end at the NUL: 16 characters and the
      // NUL make 17.
      settings["tutor"][std::string{"custom_agent_bin\0", 17}] = command;
    });
  };
}

}  // namespace reva::test
