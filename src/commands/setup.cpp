#include "agents/connection.hpp"
#include "agents/process.hpp"
#include "base/lists.hpp"
#include "base/text.hpp"
#include "commands/app_state.hpp"
#include "commands/areas.hpp"
#include "shell/notices.hpp"
#include "shell/wakeups.hpp"
#include "storage/config.hpp"
#include "system/programs.hpp"

namespace reva::commands {
namespace {

constexpr std::size_t min_escape_phrase_chars = 40;

struct SetupInput {
  std::string escape_phrase;
  std::optional<std::string> kiosk_level;
  std::optional<std::string> model;
  std::optional<std::string> agent;
  std::optional<std::string> custom_agent_bin;
};
BOOST_DESCRIBE_STRUCT(SetupInput, (), (escape_phrase, kiosk_level, model, agent, custom_agent_bin))

void check_kiosk_level(std::string_view level) {
  if (!lists::one_of(level, {"advisory", "firm", "hard"})) {
    throw Refusal("unknown kiosk level: {}", level);
  }
}

void check_model(std::string_view model) {
  if (!agents::valid_model(model)) throw Refusal("unknown model: {}", model);
}

void check_runner(std::string_view agent, std::string_view custom_bin) {
  if (!agents::parse_runner(agent)) throw Refusal("unknown agent: {}", agent);
  if (agent == "custom" && custom_bin.empty()) throw Refusal("custom agent needs a binary path");
}

/// Each value is kept as soon as it has passed, and setup counts as finished with the last.
void store_setup(Connection& db, agents::Selection& selection, const SetupInput& input) {
  const auto phrase = text::trim(input.escape_phrase);
  if (text::char_count(phrase) < min_escape_phrase_chars) {
    throw Refusal("escape phrase must be at least {} characters", min_escape_phrase_chars);
  }
  db::set_config(db, "escape_phrase", phrase);

  const auto level = input.kiosk_level.value_or(std::string{default_kiosk_level});
  check_kiosk_level(level);
  db::set_config(db, "kiosk_level", level);

  const agents::Choice defaults;
  agents::Choice choice = selection.chosen();
  choice.model = input.model.value_or(defaults.model);
  check_model(choice.model);
  selection.store(db, choice);

  choice.agent = input.agent.value_or(defaults.agent);
  choice.custom_bin = text::trimmed(input.custom_agent_bin.value_or(""));
  check_runner(choice.agent, choice.custom_bin);
  selection.store(db, choice);
  db::set_config(db, "onboarded", "1");
}

AppStateView complete_setup(AppState& state, const SetupInput& input) {
  store_setup(state.db.lock(), state.selection, input);
  shell::refresh_os_schedule(state);
  shell::announce_refresh(state);
  return get_app_state(state);
}

std::string get_escape_phrase(AppState& state) {
  return db::get_config(state.db.lock(), "escape_phrase").value_or("");
}

bool check_agent(AppState& state, std::stop_token stop, std::optional<std::string> agent,
                 std::optional<std::string> custom_bin) {
  const agents::ConnectionTarget target{.agent = std::move(agent),
                                        .custom_bin = std::move(custom_bin)};
  return agents::test_connection(state.runner, state.selection, target, stop).ok;
}

void set_agent(AppState& state, const std::string& agent,
               const std::optional<std::string>& custom_bin) {
  const auto command = text::trimmed(custom_bin.value_or(""));
  check_runner(agent, command);
  if (agent == "custom" && !process::resolve(agents::command_words(command).front())) {
    throw Refusal("custom executable not found");
  }
  state.selection.switch_runner(state.db.lock(), agent, command);
}

void set_model(AppState& state, const std::string& model) {
  check_model(model);
  state.selection.switch_model(state.db.lock(), model);
}

void set_kiosk_level(AppState& state, const std::string& level) {
  check_kiosk_level(level);
  if (state.kiosk_engaged) throw Refusal("cannot change enforcement during a locked session");
  db::set_config(state.db.lock(), "kiosk_level", level);
}

}  // namespace

void add_setup(Table& table) {
  table.async("complete_setup", complete_setup, {"input"});
  table.sync("get_escape_phrase", get_escape_phrase);
  table.async("check_agent", check_agent, {"agent", "customBin"});
  table.sync("set_agent", set_agent, {"agent", "customBin"});
  table.sync("set_model", set_model, {"model"});
  table.sync("set_kiosk_level", set_kiosk_level, {"level"});
}

}  // namespace reva::commands
