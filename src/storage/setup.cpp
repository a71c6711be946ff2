/*
 * Keeps whether the setup is done as one config key, and throws a `Refusal` where work has to wait
 * for it.
 */
#include "storage/setup.hpp"

#include "base/error.hpp"
#include "storage/config.hpp"
#include "storage/setting_values.hpp"

namespace reva::db {
namespace {

// `values::flag` takes only "1", so a setup still to be done is a missing key, not a "0".
const Setting set_up_key{"onboarded", Archived::Carried, values::flag};

}  // namespace

bool set_up(Connection& db) { return config_flag(db, set_up_key); }

void mark_set_up(Connection& db) { set_config(db, set_up_key, "1"); }

void forget_set_up(Connection& db) { remove_config(db, set_up_key); }

void require_set_up(Connection& db) {
  if (!set_up(db)) refuse_before_set_up();
}

void refuse_before_set_up() {
  throw Refusal(
      "Finish setting up the desk first: its classes wait for the tutor you choose there.");
}

}  // namespace reva::db
