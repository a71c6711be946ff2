#pragma once

#include <string_view>

#include "agents/error.hpp"
#include "storage/sqlite.hpp"

namespace reva::agents::store {

inline constexpr std::string_view not_saved = "agent activity could not be saved";

inline GenError storage_error(std::string_view cause) {
  return GenError::provider_api(fmt::format("{}: {}", not_saved, cause));
}

/// Runs `work` on a connection of its own, so that it never waits for the desk's database lock.
template <class Work>
auto with_connection(const fs::path& database, Work work) {
  try {
    Connection db{database, Connection::Mode::ReadWrite};
    return work(db);
  } catch (const db::DbError& error) {
    throw storage_error(error.what());
  }
}

}  // namespace reva::agents::store
