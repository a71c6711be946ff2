#include "agents/selection.hpp"

#include "agents/configuration.hpp"
#include "base/env.hpp"
#include "base/log.hpp"
#include "storage/config.hpp"

namespace reva::agents {
namespace {

void read_setting(Connection& db, std::string_view key, std::string& value) {
  log::on_failure(log::Level::Debug, "could not read the runner selection",
                  [&] { value = db::get_config(db, key).value_or(value); });
}

void remember_model(Connection& db, const Choice& choice) {
  if (const auto runner = parse_runner(choice.agent)) {
    db::set_config(db, configuration::last_model_key(*runner), choice.model);
  }
}

}  // namespace

Selection Selection::load(Connection& db) {
  Choice choice;
  read_setting(db, "agent", choice.agent);
  read_setting(db, "model", choice.model);
  read_setting(db, "custom_agent_bin", choice.custom_bin);
  return Selection{std::move(choice)};
}

Choice Selection::current() const {
  auto choice = chosen();
  choice.agent = env::get("VELLACORD_AGENT").value_or(choice.agent);
  choice.model = env::get("VELLACORD_MODEL").value_or(choice.model);
  return choice;
}

void Selection::select(Connection& db, Choice choice) {
  Transaction write{db};
  remember_model(db, current());
  db::set_config(db, "agent", choice.agent);
  db::set_config(db, "model", choice.model);
  db::set_config(db, "custom_agent_bin", choice.custom_bin);
  remember_model(db, choice);
  write.commit();
  choice_->replace(std::move(choice));
}

}  // namespace reva::agents
