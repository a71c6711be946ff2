/*
 * Builds one table that pairs setting names with functions that read the present value from the
 * database as optional text. Each reader is handed the connection, asks the module that keeps the
 * setting, and turns its answer into a string, with nullopt standing for no value. The small
 * helpers above the table decide what counts as no value for text and for amounts of money.
 */
#include "commands/setting_readers.hpp"

#include <fmt/format.h>

#include "agents/api/api.hpp"
#include "agents/runner_id.hpp"
#include "agents/selection.hpp"
#include "agents/store/policy.hpp"
#include "agents/store/usage.hpp"
#include "base/enums.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "research/search_settings.hpp"
#include "storage/config.hpp"
#include "video/brief/settings.hpp"

namespace reva::commands {
namespace {

using Value = std::optional<std::string>;

// The custom binary is kept as plain text, so a blank one has to become nullopt here or it would
// show as an empty value.
Value unless_blank(std::string value) {
  return text::is_blank(value) ? std::nullopt : Value{std::move(value)};
}

// Zero counts as no budget: 0 gives nullopt, while 12.5 gives "12.5".
Value amount(double dollars) {
  return dollars == 0 ? std::nullopt : Value{fmt::format("{}", dollars)};
}

// Loads the selection again on each call, so the readers that use it follow the connection they
// are given.
agents::Choice tutor(Connection& db) { return agents::Selection::load(db).chosen(); }

}  // namespace

const domain::portability::SettingReaders& setting_readers() {
  namespace store = agents::store;
  // Built once, on the first call, and shared by reference afterwards. The lambdas capture
  // nothing, so no connection outlives a read.
  static const domain::portability::SettingReaders readers = {
      {"agent", [](Connection& db) -> Value { return tutor(db).agent; }},
      {"model", [](Connection& db) -> Value { return tutor(db).model; }},
      {"custom_agent_bin", [](Connection& db) { return unless_blank(tutor(db).custom_bin); }},
      {"codex_bin", [](Connection& db) { return db::get_config(db, "codex_bin"); }},
      {"agent_fallback", [](Connection& db) { return store::policy(db).fallback_agent; }},
      {"agent_fallback_model",
       [](Connection& db) -> Value { return store::policy(db).fallback_model; }},
      {"video_runner",
       [](Connection& db) -> Value { return agents::id(video::settings::read(db).runner); }},
      {"video_model", [](Connection& db) -> Value { return video::settings::read(db).model; }},
      {"search_provider",
       [](Connection& db) -> Value {
         const auto provider = search::stored_settings(db).provider;
         // None is an ordinary enumerator with a name of its own, so it must be turned into
         // nullopt by hand.
         return provider == search::Provider::None ? std::nullopt
                                                   : Value{std::string{enums::name(provider)}};
       }},
      {"searxng_url",
       [](Connection& db) -> Value { return search::stored_settings(db).searxng_url; }},
      {"agent_budget_monthly_usd",
       [](Connection& db) { return amount(store::policy(db).monthly_budget_usd); }},
      {"agent_budget_acknowledged_unknown",
       [](Connection& db) {
         const auto accepted = store::accepted_ids(db);
         // An empty list is no value, rather than the text "[]".
         return accepted.empty() ? std::nullopt : Value{json::write(accepted)};
       }},
      {"openrouter_free_only",
       [](Connection& db) -> Value {
         // Off is written out as "false", so this reader gives a value in either case.
         return agents::api::openrouter_free_only(db) ? "true" : "false";
       }},
      {"video_budget_monthly_usd",
       [](Connection& db) { return amount(video::settings::read(db).monthly_budget_usd); }},
      {"video_consent_version",
       [](Connection& db) {
         // transform leaves an absent version absent. A version 0 would still read as "0", unlike
         // a zero amount.
         return video::settings::read(db).consent_version.transform(
             [](std::uint32_t version) { return fmt::format("{}", version); });
       }},
  };
  return readers;
}

}  // namespace reva::commands
