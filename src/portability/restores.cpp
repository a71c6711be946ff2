/*
 * Keeps a running count of restores as decimal text in one desk-owned setting.
 */
#include "portability/restores.hpp"

#include <fmt/core.h>

#include "base/text.hpp"
#include "storage/config.hpp"
#include "storage/setting_values.hpp"

namespace reva::domain::portability {
namespace {

const db::Setting restores_key{"profile_restores", db::Archived::DeskOwn, db::values::count};

}  // namespace

std::uint64_t restores(Connection& db) {
  // Missing or unparsable text counts as zero.
  return text::parse<std::uint64_t>(db::get_config(db, restores_key).value_or("")).value_or(0);
}

void count_restore(Connection& db, std::uint64_t before) {
  // Uses the caller's count, taken before tables were emptied, without rereading the setting.
  db::set_config(db, restores_key, fmt::format("{}", before + 1));
}

}  // namespace reva::domain::portability
