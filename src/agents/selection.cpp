/*
 * Keeps the desk's runner choice in step between the settings and the copy in memory. Loading
 * fills a Choice from the settings over its defaults. The three changing methods write inside a
 * transaction, commit, and only then replace the shared copy, so a write that throws leaves the
 * running desk on its old choice. Environment overrides are laid over a copy on reading.
 */
#include "agents/selection.hpp"

#include "agents/configuration.hpp"
#include "base/env.hpp"
#include "base/log.hpp"
#include "storage/config.hpp"
#include "storage/setting_values.hpp"
#include "storage/setup.hpp"

namespace reva::agents {
namespace {

const db::Setting agent_setting{"agent", db::Archived::Carried, names_runner};
const db::Setting model_setting{"model", db::Archived::Carried, holds_model};
const db::Setting custom_bin_setting{"custom_agent_bin", db::Archived::Carried, db::values::line};

// A missing key leaves `value` as it came in, and so does a failed read, which is logged. Each
// setting is read by itself, so one failure does not cost the others.
void read_setting(Connection& db, std::string_view key, std::string& value) {
  log::on_failure(log::Level::Debug, "could not read the runner selection",
                  [&] { value = db::get_config(db, key).value_or(value); });
}

void write_choice(Connection& db, const Choice& choice) {
  db::set_config(db, agent_setting, choice.agent);
  db::set_config(db, model_setting, choice.model);
  db::set_config(db, custom_bin_setting, choice.custom_bin);
}

// An agent text that names no runner has no key to file the model under, so it is skipped.
void remember_model(Connection& db, const Choice& choice) {
  if (const auto runner = parse_runner(choice.agent)) {
    db::set_config(db, configuration::last_model_key(*runner), choice.model);
  }
}

}  // namespace

Selection Selection::load(Connection& db) {
  Choice choice;
  read_setting(db, agent_setting, choice.agent);
  read_setting(db, model_setting, choice.model);
  read_setting(db, custom_bin_setting, choice.custom_bin);
  if (!valid_model(choice.model)) {
    log::warn("the stored model \"{}\" is no model name; using {}", choice.model, Choice{}.model);
    choice.model = Choice{}.model;
  }
  return Selection{std::move(choice)};
}

Choice Selection::current() const {
  auto choice = chosen();
  choice.agent = env::get("VELLACORD_AGENT").value_or(choice.agent);
  choice.model = env::get("VELLACORD_MODEL").value_or(choice.model);
  return choice;
}

std::optional<Choice> Selection::of_desk(Connection& db) const {
  if (!db::set_up(db)) return std::nullopt;
  return current();
}

void Selection::select(Connection& db, Choice choice) {
  Transaction write{db};
  // The old choice is noted before the new one: going from claude with opus to claude with another
  // model leaves the newer model under the shared key.
  remember_model(db, current());
  write_choice(db, choice);
  remember_model(db, choice);
  write.commit();
  choice_->replace(std::move(choice));
}

void Selection::switch_runner(Connection& db, std::string agent, std::string custom_bin) {
  // `agent` must already name a runner; otherwise `value()` throws std::bad_optional_access before
  // anything is written.
  const RunnerId runner = parse_runner(agent).value();
  Transaction write{db};
  // This comes before the lookup below, so switching to the runner already chosen finds its
  // present model, not an older one.
  remember_model(db, chosen());
  auto last_model = db::get_config(db, configuration::last_model_key(runner));
  if (last_model && !valid_model(*last_model)) last_model.reset();
  Choice choice{std::move(agent), last_model.value_or(default_model(runner)),
                std::move(custom_bin)};
  write_choice(db, choice);
  write.commit();
  choice_->replace(std::move(choice));
}

void Selection::switch_model(Connection& db, std::string model) {
  const auto runner = parse_runner(current().agent);
  if (!runner) throw Refusal("unknown runner");
  Transaction write{db};
  db::set_config(db, model_setting, model);
  db::set_config(db, configuration::last_model_key(*runner), model);
  write.commit();
  choice_->lock()->model = std::move(model);
}

// Opens no transaction and leaves memory alone: the caller commits, then calls `take_up`.
void Selection::write(Connection& db, const Choice& choice) { write_choice(db, choice); }

void Selection::take_up(Choice choice) { choice_->replace(std::move(choice)); }

}  // namespace reva::agents
