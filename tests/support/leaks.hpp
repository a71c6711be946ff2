#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "storage/sqlite.hpp"

namespace reva::test {

/// What a desk showed, logged or kept, by where it was found ("the archive", "gen:log", …).
using Places = std::map<std::string, std::string>;

/// The places whose text holds `secret`.
std::vector<std::string> places_holding(const Places& places, std::string_view secret);
/// The columns of the desk's database, as "table.column", whose text holds `secret` in some row.
std::vector<std::string> columns_holding(Connection& db, std::string_view secret);
/// The bytes of the desk's database file and of its write-ahead log, once the desk has quit.
std::string database_bytes();

}  // namespace reva::test
