#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "portability/archive.hpp"

/// Archives edited by hand, as anyone can edit one: the checksum is plain SHA-256 of the tables.
namespace reva::test {

using domain::portability::Archive;

/// Changes the text of a column in the table's first row.
void edit_text(Archive& archive, std::string_view table, std::string_view column,
               const std::function<void(std::string&)>& change);
/// The same, with that text read as JSON and written again.
void edit_json(Archive& archive, std::string_view table, std::string_view column,
               const std::function<void(Json&)>& change);
/// Puts a value, given as JSON, in a column of the table's first row, or of the row whose first
/// column holds `row`.
void set_cell(Archive& archive, std::string_view table, std::string_view column,
              std::string_view value, std::string_view row = "");
/// Sets a setting of the archive, in place of the one it has.
void set_setting(Archive& archive, std::string_view key, std::string_view value);
/// The edits an attacker tries first. A tutor written as an array, read by position, that runs
/// `command`, in the first row of a column that keeps a tutor.
std::function<void(Archive&)> tutor_as_array(std::string table, std::string column,
                                             std::string command);
/// A field that no class's settings have.
void add_unknown_class_field(Archive& archive);
/// An enrolment's tutor command under a key that ends in a NUL.
std::function<void(Archive&)> nul_keyed_command(std::string command);
/// The archive's text, with its checksum computed again.
std::string resealed(Archive archive);

}  // namespace reva::test
