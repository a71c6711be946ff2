#include "storage/config.hpp"

namespace reva::db {

std::optional<std::string> get_config(Connection& db, std::string_view key) {
  return db.first<std::string>("SELECT value FROM config WHERE key = ?1", key);
}

void set_config(Connection& db, std::string_view key, std::string_view value) {
  db.run(
      "INSERT INTO config (key, value) VALUES (?1, ?2) "
      "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
      key, value);
}

void remove_config(Connection& db, std::string_view key) {
  db.run("DELETE FROM config WHERE key = ?1", key);
}

bool config_flag(Connection& db, std::string_view key) { return get_config(db, key) == "1"; }

}  // namespace reva::db
