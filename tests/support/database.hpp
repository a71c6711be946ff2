#pragma once

#include <cstdint>
#include <string_view>

#include <gtest/gtest.h>

#include "storage/sqlite.hpp"
#include "support/desk.hpp"

namespace reva::test {

/// A new study database with the newest schema and the built-in concepts, and nothing else. It
/// lies where a `Desk` of the same test looks for it, unless another file is named.
Connection seeded_database(const fs::path& file = Desk::database_file());

/// A new study database as a build that knew only the migrations up to `version` left it.
Connection database_at_version(std::uint32_t version, const fs::path& file = Desk::database_file());

/// `rows` is a table, with a WHERE clause if need be.
std::int64_t count(Connection& db, std::string_view rows);
std::int64_t concept_id(Connection& db, std::string_view slug);
/// Stores a setting as an earlier desk may have left it, past the check of today's writer.
void store_setting(Connection& db, std::string_view key, std::string_view value);

/// A test with a seeded database of its own.
class WithDatabase : public testing::Test {
 protected:
  Connection db = seeded_database();
};

}  // namespace reva::test
