#pragma once

#include <string_view>
#include <type_traits>

#include "agents/error.hpp"
#include "agents/store/kept_connections.hpp"

namespace reva::agents::store {

inline constexpr std::string_view not_saved = "agent activity could not be saved";

inline GenError storage_error(std::string_view cause) {
  return GenError::provider_api(fmt::format("{}: {}", not_saved, cause));
}

/// Runs `work` on a connection of its own, so that it never waits for the desk's database lock.
/// A connection whose work failed is closed, not kept.
template <class Work>
auto with_connection(const fs::path& database, Work work) {
  try {
    KeptConnection db{database};
    if constexpr (std::is_void_v<decltype(work(db.get()))>) {
      work(db.get());
      db.keep();
    } else {
      auto result = work(db.get());
      db.keep();
      return result;
    }
  } catch (const db::DbError& error) {
    throw storage_error(error.what());
  }
}

/// As `with_connection`, for work that writes. While a restore is the desk's one writer, `Wait`
/// holds the work until the restore has ended, and `Refuse` refuses it in the restore's words.
template <class Work>
auto with_writer(const fs::path& database, db::SideWrite::Meanwhile meanwhile, Work work) {
  return with_connection(database, [&](Connection& db) {
    const db::SideWrite writing{db, meanwhile};
    return work(db);
  });
}

}  // namespace reva::agents::store
