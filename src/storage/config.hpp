#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/sqlite.hpp"

/// The home of every persistent setting. Keys for services belong in the secret store instead.
namespace reva::db {

/// What an archive of the profile does with a setting.
enum class Archived {
  /// It travels with the learner's data and is restored with it.
  Carried,
  /// This desk's own record of its work: an export leaves it out and an import ignores it.
  DeskOwn,
};

/// A key of the config table, or every key that begins with a prefix, what value it holds and
/// what an archive does with it. Each is declared once, at namespace scope, in the file that
/// writes it (or, for a key only an earlier desk wrote, in the file that reads it), and every
/// program of the project links every file whole, so that each holds them all: `set_config`
/// writes no key that no declaration covers and no value that its declaration does not hold, and
/// a restore keeps neither.
class Setting {
 public:
  /// A member's name after the prefix that the declaration accepts, such as a known runner's id.
  using Member = bool (*)(std::string_view);
  /// Whether a value is one the setting holds: its writer's own check, which a restore applies to
  /// what an archive brings.
  using Holds = bool (*)(std::string_view value);

  /// One key.
  Setting(std::string_view key, Archived archived, Holds holds);
  /// Every key that begins with `prefix` and whose rest `member` accepts, or any rest at all.
  static Setting prefix(std::string_view prefix, Archived archived, Holds holds,
                        Member member = nullptr);

  Setting(const Setting&) = delete;
  Setting& operator=(const Setting&) = delete;

  /// The one key, or the prefix.
  std::string_view name() const { return name_; }
  Archived archived() const { return archived_; }
  bool is_prefix() const { return prefix_; }
  /// The key of one member of a prefix.
  std::string key(std::string_view member) const;
  bool covers(std::string_view key) const;
  bool holds(std::string_view value) const { return holds_(value); }

  /// The one key, as the setting functions take it.
  operator std::string_view() const { return name_; }

 private:
  Setting(std::string_view name, Archived archived, Holds holds, bool prefix, Member member);

  std::string_view name_;
  Archived archived_;
  Holds holds_;
  bool prefix_;
  Member member_;
  const Setting* next_;

  friend std::vector<const Setting*> declared_settings();
};

/// The declaration that covers the key, or nothing for a key no code of this build writes.
const Setting* declared_setting(std::string_view key);
/// Every declaration that the program holds.
std::vector<const Setting*> declared_settings();

std::optional<std::string> get_config(Connection& db, std::string_view key);
/// Throws `std::logic_error` for a key that no declaration covers, and a `Refusal` that names the
/// setting for a value that its declaration does not hold.
void set_config(Connection& db, std::string_view key, std::string_view value);
void remove_config(Connection& db, std::string_view key);

/// Whether the setting is exactly "1".
bool config_flag(Connection& db, std::string_view key);

}  // namespace reva::db
