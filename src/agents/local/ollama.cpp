/*
 * Talks to the Ollama server over HTTP, and runs the Ollama program and Homebrew as processes.
 * Requests go to the address from `base`, which refuses hosts other than this machine before
 * anything is sent. Nothing is remembered between calls: address, program and server are looked up
 * anew each time. `start` launches the server and then polls `reachable` until it answers.
 * Functions that take a model name check it with `validate_name` before their request, and
 * `validate_chat_model` goes on to inspect what the server says of the model.
 */
#include "agents/local/ollama.hpp"

#include <algorithm>

#include <unistd.h>

#include "agents/process.hpp"
#include "agents/transport.hpp"
#include "base/env.hpp"
#include "base/error.hpp"
#include "base/incoming.hpp"
#include "base/lists.hpp"
#include "base/text.hpp"
#include "platform/host.hpp"
#include "system/tasks.hpp"

namespace reva::agents::local {
namespace {

using namespace std::chrono;

constexpr std::string_view download_page = "https://ollama.com/download";
constexpr std::size_t max_name_bytes = 160;
constexpr std::size_t installer_tail_chars = 600;
constexpr auto start_patience = 15s;

// Strips the suffix as often as it occurs, so "a//" without "/" gives "a". The result views the
// caller's text, which must outlive it.
std::string_view without_suffixes(std::string_view text, std::string_view suffix) {
  while (const auto rest = text::strip_suffix(text, suffix)) text = *rest;
  return text;
}

// Falls back to the copy inside the macOS app, so that an installation whose command does not
// resolve by name still counts.
std::optional<std::string> executable() {
  if (auto found = process::resolve("ollama")) return found;
  for (const auto& place :
       process::machine_places({"/Applications/Ollama.app/Contents/Resources/ollama"})) {
    if (process::executable(place)) return place;
  }
  return std::nullopt;
}

// Turns a `GenError` into an empty result, for callers to whom a silent server is an answer in
// itself. They still have to check the status of a response that came back.
std::optional<http::Response> try_ask(const http::Request& request) {
  try {
    return ask(request);
  } catch (const GenError&) {
    return std::nullopt;
  }
}

/// The body of the server's answer about its version, if it gives one.
std::optional<std::string> probe(const std::string& server, const std::stop_token& stop) {
  // `status` and each round of `start` wait for this answer, so its limit is kept shorter than
  // those of the other requests.
  const auto response = try_ask({.url = server + "/api/version", .timeout = 1500ms, .stop = stop});
  return response && response->ok() ? std::optional{response->body} : std::nullopt;
}

// Unlike `probe`, this throws when the server fails to answer properly. An entry without a name is
// left out; a missing size becomes 0 and a missing date an empty text.
std::vector<LocalModel> installed_models(const std::string& server, const std::stop_token& stop) {
  const auto response = ask({.url = server + "/api/tags", .timeout = 4s, .stop = stop});
  if (!response.ok()) {
    throw GenError::provider_api(
        fmt::format("Could not list installed Ollama models ({})", response.status_text()));
  }
  const auto listing = json::try_parse(response.body);
  if (!listing) throw GenError::unparsable("could not read installed Ollama models");

  std::vector<LocalModel> models;
  for (const auto& item : json::items_at(*listing, "/models")) {
    if (const auto name = json::text_at(item, "/name")) {
      models.push_back({*name, json::uint_at(item, "/size").value_or(0),
                        json::text_at(item, "/modified_at").value_or("")});
    }
  }
  return models;
}

std::optional<std::uint64_t> memory_gb() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page_bytes = ::sysconf(_SC_PAGESIZE);
  // `sysconf` gives -1 for a value it cannot tell, which must not reach the unsigned product
  // below.
  if (pages <= 0 || page_bytes <= 0) return std::nullopt;
  // Shifting by 30 divides by 2^30 and rounds down: 4194304 pages of 4096 bytes are 2^34 bytes, so
  // 16.
  return (static_cast<std::uint64_t>(pages) * page_bytes) >> 30;
}

std::string install_advice(bool has_homebrew) {
  if (has_homebrew) return "brew install ollama";
  return fmt::format("Download {} from {}",
                     platform::is_macos ? "the macOS app" : "Ollama for Linux", download_page);
}

pid_t start_server() {
  const auto program = executable();
  if (!program) throw GenError::binary_not_found();
  // The server is told to listen at the very address that `start` polls. A refused address throws
  // from `base` here, before a process exists.
  const process::Command serve{*program, {"serve"}, {}, {{"OLLAMA_HOST", base()}}};
  try {
    return process::start_detached(serve);
  } catch (const std::runtime_error& error) {
    throw GenError::io(error.what());
  }
}

void validate_chat_capabilities(const Json& details) {
  if (!json::text_at(details, "/remote_host").value_or("").empty()) {
    throw GenError::provider_api(
        "This model runs in the cloud. Choose downloaded weights for On this machine.");
  }
  // Only a list that lacks "completion" is a refusal. A server that reports no capabilities leaves
  // the model accepted.
  const auto& capabilities = json::at(details, "/capabilities");
  if (capabilities.is_array() && !lists::contains(capabilities, "completion")) {
    throw GenError::provider_api(
        "This model cannot answer prompts. Choose a chat model, not an embedding-only model.");
  }
}

}  // namespace

std::string base() {
  auto address = env::get("OLLAMA_URL");
  if (!address || !unicode::is_valid(*address)) address = "http://127.0.0.1:11434";
  const auto server = without_suffixes(without_suffixes(*address, "/"), "/v1");
  const auto url = http::Url::parse(server);
  // Only picks the message: an unparsable address with a scheme of another kind is refused as not
  // loopback instead of as malformed.
  const bool other_scheme = server.contains("://") && !server.starts_with("http");
  if (!url && !other_scheme) throw GenError::provider_api("invalid OLLAMA_URL");
  if (!url || url->has_credentials ||
      !lists::one_of(url->host, {"localhost", "127.0.0.1", "[::1]"})) {
    throw GenError::provider_api("On this machine requires a loopback Ollama endpoint");
  }
  return std::string{server};
}

// A refused address reads as unreachable here. `start` therefore goes on to `start_server`, which
// reports the reason once it has found the program.
bool reachable(const std::stop_token& stop) {
  try {
    return probe(base(), stop).has_value();
  } catch (const GenError&) {
    return false;
  }
}

LocalStatus status(const std::stop_token& stop) {
  const auto server = base();
  const bool has_homebrew = process::resolve("brew").has_value();
  LocalStatus status{.installed = executable().has_value(),
                     .memory_gb = memory_gb(),
                     .install_command = install_advice(has_homebrew),
                     .can_install = has_homebrew};
  // No answer leaves `running` false and the models empty. Once the server has answered, a failure
  // to list its models is thrown, while an unreadable version is not.
  if (const auto answer = probe(server, stop)) {
    status.running = true;
    status.version = json::text_at(json::try_parse(*answer).value_or(nullptr), "/version");
    status.models = installed_models(server, stop);
  }
  return status;
}

void start(const std::stop_token& stop) {
  if (reachable(stop)) return;
  const pid_t server = start_server();
  // The deadline is tested only between rounds, each a probe of up to 1.5 s and a pause of 400 ms,
  // so the wait can run somewhat past 15 s.
  for (const auto deadline = steady_clock::now() + start_patience;
       steady_clock::now() < deadline;) {
    if (reachable(stop)) return;
    // A pause cut short means the caller asked to stop, which is reported apart from a server that
    // failed to start.
    if (!sleep_for(stop, 400ms)) throw Stopped{};
  }
  // Asking reaps a server that has given up.
  process::is_running(server);
  throw GenError::provider_api("Ollama did not start. Run ollama serve to inspect its error.");
}

std::string install(const std::stop_token& stop) {
  if (executable()) return "Ollama is already installed.";
  const auto brew = process::resolve("brew");
  if (!brew) {
    throw GenError::provider_api(
        fmt::format("Download Ollama from {}, then refresh.", download_page));
  }
  const auto output = capture({*brew, {"install", "ollama"}}, {.limit = 15min, .stop = stop});
  // Success is judged by finding the program again, since an installer can finish without putting
  // it where `executable` looks.
  if (!executable()) {
    throw GenError::provider_api(
        fmt::format("Installer finished, but Ollama was not found. Check the installer output or "
                    "install from {}.",
                    download_page));
  }
  return fmt::format("Ollama installed. {}",
                     text::last_chars(incoming::report(output), installer_tail_chars));
}

void validate_name(std::string_view model) {
  // Enough for a path and a tag, as in "library/llama3.2:3b"; spaces and anything outside ASCII
  // are refused.
  const auto allowed = [](char c) {
    return ascii::is_alnum(c) || std::string_view{"-_:./"}.contains(c);
  };
  if (model.empty() || model.size() > max_name_bytes || !std::ranges::all_of(model, allowed)) {
    throw GenError::provider_api("invalid Ollama model name");
  }
  // Catches cloud models by name, before any request. One with an ordinary name is caught by its
  // details in `validate_chat_capabilities`.
  if (model.ends_with(":cloud") || model.ends_with("-cloud")) {
    throw GenError::provider_api(
        "Choose downloaded weights for On this machine; cloud models use a remote provider.");
  }
}

void validate_chat_model(const std::string& model, const std::stop_token& stop) {
  validate_name(model);
  // Only the request is inside `try_ask`: `base` runs before it, so a refused address keeps its
  // own message and is not taken for a stopped server.
  const auto response = try_ask(
      with_json({.method = "POST", .url = base() + "/api/show", .timeout = 8s, .stop = stop},
                {{"model", model}}));
  if (!response) {
    throw GenError::provider_api("Ollama is not running. Start it under On this machine.");
  }
  if (!response->ok()) {
    throw GenError::provider_api(fmt::format("Ollama does not have {}. Download it first.", model));
  }
  const auto details = json::try_parse(response->body);
  if (!details) throw GenError::unparsable("could not inspect the local model");
  validate_chat_capabilities(*details);
}

// Asks nothing about capabilities, so an embedding-only model can be removed although it cannot be
// chosen for chat.
void remove(const std::string& model, const std::stop_token& stop) {
  validate_name(model);
  const auto response = ask(
      with_json({.method = "DELETE", .url = base() + "/api/delete", .timeout = 15s, .stop = stop},
                {{"model", model}}));
  if (!response.ok()) {
    throw GenError::provider_api(
        fmt::format("Ollama could not remove the model ({})", response.status_text()));
  }
}

}  // namespace reva::agents::local
