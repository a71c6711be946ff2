#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "agents/error.hpp"

/// Ollama, the model server on this machine. Every failure is a `GenError`.
namespace reva::agents::local {

struct LocalModel {
  std::string name;
  std::uint64_t size_bytes = 0;
  std::string modified;
};
BOOST_DESCRIBE_STRUCT(LocalModel, (), (name, size_bytes, modified))

struct LocalStatus {
  bool installed = false;
  bool running = false;
  std::optional<std::string> version;
  std::vector<LocalModel> models;
  /// The machine's memory in whole GiB.
  std::optional<std::uint64_t> memory_gb;
  std::string install_command;
  /// Whether the desk can install it, which takes Homebrew.
  bool can_install = false;
};
BOOST_DESCRIBE_STRUCT(LocalStatus, (),
                      (installed, running, version, models, memory_gb, install_command,
                       can_install))

/// The server's address, from `OLLAMA_URL`. One that leaves this machine is refused.
std::string base();
bool reachable(const std::stop_token& stop);
/// A stopped server is no failure.
LocalStatus status(const std::stop_token& stop);

/// Starts the server unless it answers already. It outlives the desk.
void start(const std::stop_token& stop);
/// Installs Ollama through Homebrew and returns a message for the learner.
std::string install(const std::stop_token& stop);

/// Refuses a name that is malformed or belongs to a cloud model.
void validate_name(std::string_view model);
/// Refuses a model that is not downloaded, runs elsewhere or cannot answer prompts.
void validate_chat_model(const std::string& model, const std::stop_token& stop);
void remove(const std::string& model, const std::stop_token& stop);

}  // namespace reva::agents::local
