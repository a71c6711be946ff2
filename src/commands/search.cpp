/*
 * Manages how the desk searches the web: the chosen provider, its keys, a test query, and a
 * SearXNG instance on this machine. The researcher holds the configuration in use, so each change
 * is stored first and then loaded back into it before the settings are read for the answer.
 * Starting and installing SearXNG share one gate, and both need an address that yields a local
 * port. Installation reports its steps before it tries to start the instance.
 */
#include "research/search.hpp"

#include <algorithm>

#include "base/credentials.hpp"
#include "base/error.hpp"
#include "base/text.hpp"
#include "commands/areas.hpp"
#include "research/pyenv/environment.hpp"
#include "research/search_settings.hpp"
#include "research/searxng/install.hpp"
#include "research/searxng/instance.hpp"
#include "shell/state.hpp"

namespace reva::commands {
namespace {

using Steps = std::vector<pyenv::Step>;

// Counted in bytes, not characters: 400 bytes pass and 401 are refused, and a letter such as é
// takes two in UTF-8.
constexpr std::size_t max_test_query_bytes = 400;
constexpr std::size_t test_hits = 8;
// How long searxng_stop waits after a stop before it asks for the status.
constexpr std::chrono::milliseconds time_to_end{600};

// What the settings page may see. Keys appear only as set or not set, and the address goes out
// masked, so neither should be filled from the raw configuration.
struct SearchSettingsView {
  search::Provider provider;
  std::string searxng_url;
  std::string default_searxng_url;
  bool brave_key_set;
  bool tavily_key_set;
  bool available;
  std::string why;
};
BOOST_DESCRIBE_STRUCT(SearchSettingsView, (),
                      (provider, searxng_url, default_searxng_url, brave_key_set, tavily_key_set,
                       available, why))

search::Provider provider_named(std::string_view name) {
  if (const auto provider = search::parse_provider(name)) return *provider;
  throw Refusal("Unknown search provider.");
}

SearchSettingsView get_search_settings(AppState& state, std::stop_token stop) {
  const auto config = state.researcher.search_config();
  auto [available, why] = search::availability(config, stop);
  return {.provider = config.provider,
          .searxng_url = mask_address(config.searxng_url),
          .default_searxng_url = std::string{search::default_searxng_url},
          .brave_key_set = config.brave_key.has_value(),
          .tavily_key_set = config.tavily_key.has_value(),
          .available = available,
          .why = std::move(why)};
}

SearchSettingsView set_search_settings(AppState& state, std::stop_token stop,
                                       const std::string& provider, const std::string& address) {
  // Parsed first, so an unknown name is refused before any credentials are kept or settings saved.
  const auto chosen = provider_named(provider);
  // The keyring is asked before the database is locked.
  const auto kept = search::keep_credentials(address, state.researcher.search_config().searxng_url);
  search::save(state.db.lock(), chosen, kept);
  // get_search_settings reads from the researcher, not from the database. Without this reload the
  // answer would still show the old choice, and searches would go on using it.
  state.researcher.set_search(search::load(state.db));
  return get_search_settings(state, stop);
}

SearchSettingsView set_search_key(AppState& state, std::stop_token stop,
                                  const std::string& provider, const std::string& key) {
  search::set_key(provider_named(provider), key);
  state.researcher.set_search(search::load(state.db));
  return get_search_settings(state, stop);
}

std::vector<search::SearchResult> test_search(AppState& state, std::stop_token stop,
                                              const std::string& query) {
  if (text::is_blank(query) || query.size() > max_test_query_bytes) {
    throw Refusal("Type a short query to test with.");
  }
  const auto config = state.researcher.search_config();
  // Checked apart from the query, so the learner is told which of the two is missing.
  if (config.provider == search::Provider::None) throw Refusal("Choose a search provider first.");
  return search::search(config, query, {}, test_hits, stop);
}

searxng::Status searxng_status(AppState& state, std::stop_token stop) {
  return searxng::status(state.researcher.search_config().searxng_url, stop);
}

searxng::Status searxng_start(AppState& state, std::stop_token stop) {
  const auto address = state.researcher.search_config().searxng_url;
  const auto port = searxng::local_port(address);
  if (!port) throw Refusal("The desk is pointed at {}, which is not this machine.", address);

  // Held until the status is read, so a start waits for an installation that holds the same gate
  // instead of running in the middle of it.
  const auto turn = state.searxng_gate.enter(stop);
  const bool answered = searxng::start(address, *port, stop);
  auto status = searxng::status(address, stop);
  // Running is reported only when both agree: a status of true after a start that got no answer
  // becomes false.
  status.running &= answered;
  return status;
}

searxng::Status searxng_stop(AppState& state, std::stop_token stop) {
  // The pause applies only when stop reports true. Otherwise the status is asked for at once.
  if (searxng::stop()) sleep_for(stop, time_to_end);
  return searxng_status(state, stop);
}

// A failed start is told in the feed and not thrown, so the installation still returns its
// finished steps.
void start_after_install(const execution_log::Feed& feed, const std::string& address,
                         std::uint16_t port, const std::stop_token& stop) {
  feed.say("Starting SearXNG…");
  try {
    feed.say(searxng::start(address, port, stop)
                 ? "SearXNG is answering."
                 : "SearXNG did not answer within 40 seconds; its log is in the setup page.");
  } catch (const std::exception& failure) {
    feed.say(fmt::format("SearXNG did not start: {}", failure.what()));
  }
}

Steps searxng_install(AppState& state, std::stop_token stop) {
  const auto address = state.researcher.search_config().searxng_url;
  const auto port = searxng::local_port(address);
  if (!port) {
    throw Refusal(
        "The desk is pointed at {}, which is not this machine; set the address to a local one to "
        "install here.",
        address);
  }
  const auto turn = state.searxng_gate.enter(stop);
  // Not used by name again, but kept as a local so that it lives until the function returns, past
  // the start that also writes to the feed.
  const auto run = state.feed.begin("searxng:install", "desk");
  pyenv::Installer installer{state.feed, stop};
  searxng::install(installer, *port, research::Pins::built_in());
  // Sent before the start is tried, so listeners get the steps without waiting for SearXNG to
  // answer.
  state.events.emit(searxng::install_steps, installer.steps());
  // One failed step is enough to leave the instance unstarted; the steps are returned either way.
  if (std::ranges::all_of(installer.steps(), &pyenv::Step::ok)) {
    start_after_install(state.feed, address, *port, stop);
  }
  return installer.steps();
}

Steps install_uv(AppState& state, std::stop_token stop) {
  const auto run = state.feed.begin("searxng:uv", "desk");
  pyenv::Installer installer{state.feed, stop};
  pyenv::install_uv(installer, research::Pins::built_in());
  return installer.steps();
}

}  // namespace

void add_search(Table& table) {
  table.async("get_search_settings", get_search_settings);
  // Callers send the address as "searxngUrl", and set_search_key takes its key as "value"; both
  // differ from the parameter names in the handlers.
  table.async("set_search_settings", set_search_settings, {"provider", "searxngUrl"});
  table.async("set_search_key", set_search_key, {"provider", "value"});
  table.async("test_search", test_search, {"query"});
  table.async("searxng_status", searxng_status);
  table.async("searxng_start", searxng_start);
  table.async("searxng_stop", searxng_stop);
  table.async("searxng_install", searxng_install);
  table.async("install_uv", install_uv);
}

}  // namespace reva::commands
