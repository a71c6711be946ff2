/*
 * Settings link themselves into one list as they are constructed, and writes to the config table
 * are checked against that list. A write finds a declaration that covers its key, asks it whether
 * it holds the value, and only then inserts or replaces the row. Reads and removals go straight to
 * the table, so a key without a declaration can still be read or deleted.
 */
#include "storage/config.hpp"

#include <stdexcept>

#include <fmt/format.h>

#include "base/error.hpp"
#include "base/text.hpp"

namespace reva::db {
namespace {

/// The declarations, linked as each is made before `main`, and only read after.
constinit const Setting* first_declared = nullptr;

}  // namespace

Setting::Setting(std::string_view name, Archived archived, Holds holds, bool prefix, Member member)
    : name_(name),
      archived_(archived),
      holds_(holds),
      prefix_(prefix),
      member_(member),
      next_(first_declared) {
  // The list keeps this object's own address, so a declaration must live as long as anything looks
  // settings up.
  first_declared = this;
}

Setting::Setting(std::string_view key, Archived archived, Holds holds)
    : Setting(key, archived, holds, false, nullptr) {}

Setting Setting::prefix(std::string_view prefix, Archived archived, Holds holds, Member member) {
  // The result is built directly in the caller's object, so the address linked by the constructor
  // stays right.
  return Setting{prefix, archived, holds, true, member};
}

std::string Setting::key(std::string_view member) const {
  return fmt::format("{}{}", name_, member);
}

bool Setting::covers(std::string_view key) const {
  if (!prefix_) return key == name_;
  if (!key.starts_with(name_)) return false;
  // With the prefix "a." the key "a.b" passes "b" to the check, and the key "a." passes an empty
  // rest.
  return member_ == nullptr || member_(key.substr(name_.size()));
}

const Setting* declared_setting(std::string_view key) {
  for (const auto* setting : declared_settings()) {
    // The list runs from the last constructed to the first, so of two declarations that cover a
    // key the later one answers.
    if (setting->covers(key)) return setting;
  }
  return nullptr;
}

std::vector<const Setting*> declared_settings() {
  std::vector<const Setting*> all;
  for (const auto* setting = first_declared; setting != nullptr; setting = setting->next_) {
    all.push_back(setting);
  }
  return all;
}

std::optional<std::string> get_config(Connection& db, std::string_view key) {
  return db.first<std::string>("SELECT value FROM config WHERE key = ?1", key);
}

void set_config(Connection& db, std::string_view key, std::string_view value) {
  const auto* declared = declared_setting(key);
  if (declared == nullptr) {
    throw std::logic_error(fmt::format("the setting {} is declared nowhere", key));
  }
  if (!declared->holds(value)) {
    throw Refusal("the setting {} does not take {}", text::quoted(key), text::quoted(value));
  }
  db.run(
      "INSERT INTO config (key, value) VALUES (?1, ?2) "
      "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
      key, value);
}

void remove_config(Connection& db, std::string_view key) {
  db.run("DELETE FROM config WHERE key = ?1", key);
}

// A missing setting compares unequal to "1" and so reads as false.
bool config_flag(Connection& db, std::string_view key) { return get_config(db, key) == "1"; }

}  // namespace reva::db
