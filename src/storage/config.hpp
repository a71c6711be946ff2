#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "storage/sqlite.hpp"

/// The home of every persistent setting. Keys for services belong in the secret store instead.
namespace reva::db {

std::optional<std::string> get_config(Connection& db, std::string_view key);
void set_config(Connection& db, std::string_view key, std::string_view value);
void remove_config(Connection& db, std::string_view key);

/// Whether the setting is exactly "1".
bool config_flag(Connection& db, std::string_view key);

}  // namespace reva::db
