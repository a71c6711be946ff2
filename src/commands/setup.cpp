/*
 * Carries out the learner's setup of the desk and the later changes of tutor, model and kiosk
 * level. Answers pass through the check functions, which throw a Refusal, before anything is
 * written. Setup then stores all its answers in one transaction and only afterwards updates the
 * selection held in memory. The later commands reuse the same checks, so a value refused in setup
 * is refused there too.
 */
#include "storage/setup.hpp"

#include "agents/connection.hpp"
#include "agents/process.hpp"
#include "base/lists.hpp"
#include "base/text.hpp"
#include "commands/app_state.hpp"
#include "commands/areas.hpp"
#include "domain/classes/settings.hpp"
#include "portability/programs.hpp"
#include "shell/notices.hpp"
#include "shell/wakeups.hpp"
#include "storage/config.hpp"
#include "storage/setting_values.hpp"
#include "system/processes/programs.hpp"

namespace reva::commands {
namespace {

// Counted in characters, not bytes. The setting's own check, setup's length test and the refusal's
// wording all use it, so they change together.
constexpr std::size_t min_escape_phrase_chars = 40;

// Only the escape phrase is required. check_setup fills in whichever of the others is absent.
struct SetupInput {
  std::string escape_phrase;
  std::optional<std::string> kiosk_level;
  std::optional<std::string> model;
  std::optional<std::string> agent;
  std::optional<std::string> custom_agent_bin;
};
// Boost.Describe knows only the members named here, so a new field of SetupInput has to be added
// to this list as well.
BOOST_DESCRIBE_STRUCT(SetupInput, (), (escape_phrase, kiosk_level, model, agent, custom_agent_bin))

bool is_kiosk_level(std::string_view level) {
  return lists::one_of(level, {"advisory", "firm", "hard"});
}

/// A phrase as setup stores it: one line, trimmed, and long enough.
bool is_escape_phrase(std::string_view phrase) {
  // Comparing the phrase with its trimmed form rejects outer spaces instead of removing them, so a
  // caller trims first, as check_setup does.
  return db::values::line(phrase) && text::trim(phrase) == phrase &&
         text::char_count(phrase) >= min_escape_phrase_chars;
}

// Each setting carries its own predicate, which ties the rule to the stored value and not just to
// the command that sets it.
const db::Setting escape_phrase_setting{"escape_phrase", db::Archived::Carried, is_escape_phrase};
const db::Setting kiosk_level_setting{"kiosk_level", db::Archived::Carried, is_kiosk_level};

void check_kiosk_level(std::string_view level) {
  // Asks the setting itself, so the list of levels is kept in one place.
  if (!kiosk_level_setting.holds(level)) {
    throw Refusal("unknown kiosk level: {}", text::quoted(level));
  }
}

void check_model(std::string_view model) {
  if (!agents::valid_model(model)) throw Refusal("unknown model: {}", text::quoted(model));
}

// Expects custom_bin already trimmed: the test below catches an empty string, not one made of
// spaces.
void check_runner(std::string_view agent, std::string_view custom_bin) {
  if (!agents::parse_runner(agent)) throw Refusal("unknown agent: {}", text::quoted(agent));
  if (agent == "custom" && custom_bin.empty()) throw Refusal("custom agent needs a binary path");
}

/// The answers of setup, each checked.
struct SetupChoice {
  std::string escape_phrase;
  std::string kiosk_level;
  agents::Choice tutor;
};

/// Checks every answer before anything is stored, so that a refused setup changes nothing.
SetupChoice check_setup(const SetupInput& input) {
  // Trimming comes before counting, so 38 characters with a space at each end count as 38 and are
  // refused.
  SetupChoice setup{.escape_phrase = text::trimmed(input.escape_phrase),
                    .kiosk_level = input.kiosk_level.value_or(std::string{default_kiosk_level})};
  if (text::char_count(setup.escape_phrase) < min_escape_phrase_chars) {
    throw Refusal("escape phrase must be at least {} characters", min_escape_phrase_chars);
  }
  // The length has passed by now, so a phrase that fails here fails for its form, and the message
  // can say so.
  if (!escape_phrase_setting.holds(setup.escape_phrase)) {
    throw Refusal("the escape phrase must be one line of text that you can type");
  }
  check_kiosk_level(setup.kiosk_level);

  setup.tutor.agent = input.agent.value_or(agents::Choice{}.agent);
  setup.tutor.custom_bin = text::trimmed(input.custom_agent_bin.value_or(""));
  // Has to come before the default model is looked up: that step dereferences the result of
  // parse_runner, which is empty for an unknown agent.
  check_runner(setup.tutor.agent, setup.tutor.custom_bin);
  // No model given is the chosen runner's own default, never another runner's.
  setup.tutor.model =
      input.model.value_or(agents::default_model(*agents::parse_runner(setup.tutor.agent)));
  check_model(setup.tutor.model);
  return setup;
}

/// All of it or nothing, and setup counts as finished with it. The classes of a desk set up only
/// now, and the enrolments and lessons a restore brought with them, hold no tutor the learner
/// chose here: they take this one.
void store_setup(Connection& db, const SetupChoice& setup, Instant now) {
  // Everything below belongs to this transaction, and commit is the last step, so an exception on
  // the way leaves it uncommitted.
  Transaction write{db};
  // Read before mark_set_up runs. Asked afterwards, the desk would already count as set up and the
  // classes would not take the tutor.
  const bool first = !db::set_up(db);
  db::set_config(db, escape_phrase_setting, setup.escape_phrase);
  db::set_config(db, kiosk_level_setting, setup.kiosk_level);
  // Written before the classes take it, because the two calls below are given the connection but
  // not the choice.
  agents::Selection::write(db, setup.tutor);
  if (first) {
    domain::classes::take_desk_tutor(db, now);
    domain::portability::take_chosen_tutors(db);
  }
  db::mark_set_up(db);
  write.commit();
}

AppStateView complete_setup(AppState& state, const SetupInput& input) {
  auto setup = check_setup(input);
  // The database lock is a temporary that ends with this statement, so the steps below do not run
  // under it. The selection in memory changes only once storing has succeeded; a failure leaves it
  // as it was.
  store_setup(state.db.lock(), setup, time::now());
  state.selection.take_up(std::move(setup.tutor));
  shell::refresh_os_schedule(state);
  shell::announce_refresh(state);
  return get_app_state(state);
}

std::string get_escape_phrase(AppState& state) {
  // A desk with no phrase stored answers with empty text, not an error.
  return db::get_config(state.db.lock(), escape_phrase_setting).value_or("");
}

bool check_agent(AppState& state, std::stop_token stop, std::optional<std::string> agent,
                 std::optional<std::string> custom_bin) {
  const agents::ConnectionTarget target{.agent = std::move(agent),
                                        .custom_bin = std::move(custom_bin)};
  // The desk's choice is read under a lock that ends here, so the connection test, which may be
  // slow, does not hold the database. Nothing tested is saved.
  const auto desk = state.selection.of_desk(state.db.lock());
  return agents::test_connection(state.runner, desk, target, stop).ok;
}

void set_agent(AppState& state, const std::string& agent,
               const std::optional<std::string>& custom_bin) {
  const auto command = text::trimmed(custom_bin.value_or(""));
  check_runner(agent, command);
  // check_runner has already refused an empty command. Only the first word is resolved as a
  // program; the words after it are not looked up.
  if (agent == "custom" && !process::resolve(agents::command_words(command).front())) {
    throw Refusal("custom executable not found");
  }
  state.selection.switch_runner(state.db.lock(), agent, command);
}

void set_model(AppState& state, const std::string& model) {
  check_model(model);
  // Reached only after check_model accepts the name, so an unknown model leaves the selection
  // untouched.
  state.selection.switch_model(state.db.lock(), model);
}

void set_kiosk_level(AppState& state, const std::string& level) {
  check_kiosk_level(level);
  // The level is checked first, so an unknown one gets its own message even during a locked
  // session. The refusal comes before the write, so the stored level stays.
  if (state.kiosk_engaged) throw Refusal("cannot change enforcement during a locked session");
  db::set_config(state.db.lock(), kiosk_level_setting, level);
}

}  // namespace

// Keys name the handler's arguments in order, without the state and the stop token. A missing key
// leaves an empty entry, which Table::add rejects by throwing at registration.
void add_setup(Table& table) {
  table.async("complete_setup", complete_setup, {"input"});
  table.sync("get_escape_phrase", get_escape_phrase);
  table.async("check_agent", check_agent, {"agent", "customBin"});
  table.sync("set_agent", set_agent, {"agent", "customBin"});
  table.sync("set_model", set_model, {"model"});
  table.sync("set_kiosk_level", set_kiosk_level, {"level"});
}

}  // namespace reva::commands
