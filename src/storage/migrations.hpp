#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "storage/sqlite.hpp"

/// The schema only moves forward, by numbered steps that a ledger in the database records. A
/// database whose ledger disagrees with this build is refused, never repaired.
namespace reva::storage::migrations {

struct Migration {
  std::uint32_t version;
  std::string_view name;
  /// The texts that the checksum covers. Once shipped they never change.
  std::vector<std::string_view> pieces;
  std::function<void(Connection&)> apply;

  std::string checksum() const;
};

/// This build's migrations, from version 1 on.
std::span<const Migration> all();

/// How many of `known` the database has applied, once its ledger has been checked against them.
std::size_t applied_count(Connection& db, std::span<const Migration> known = all());

/// Applies what is missing, all or nothing. A database that holds tables is first backed up from
/// `file`, and a failure then says where that copy is.
void migrate(Connection& db, const fs::path& file, std::span<const Migration> known = all());

enum class ForeignKeys { Unchecked, Checked };
void integrity_check(Connection& db, ForeignKeys foreign_keys);

/// Turns enforcement on and makes sure that it is.
void enable_foreign_keys(Connection& db);

}  // namespace reva::storage::migrations
