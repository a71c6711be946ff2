#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include <boost/describe.hpp>

/// The private SearXNG on this machine. Once started, it outlives the desk.
namespace reva::searxng {

struct Status {
  bool installed = false;
  bool running = false;
  std::string url;
  bool local = false;
  std::string home;
  bool shared_with_orvane = false;
  std::optional<int> pid;
  bool json_enabled = false;
  bool has_uv = false;
  bool has_git = false;
  std::optional<std::string> python;
  std::optional<std::string> python_version;
  bool python_too_new = false;
  /// The command to suggest when no fitting Python is at hand.
  std::optional<std::string> python_install;
  bool can_install = false;
  std::optional<std::string> version;
  std::string log_tail;
};
BOOST_DESCRIBE_STRUCT(Status, (),
                      (installed, running, url, local, home, shared_with_orvane, pid, json_enabled,
                       has_uv, has_git, python, python_version, python_too_new, python_install,
                       can_install, version, log_tail))

/// The address's port, if the address is on this machine.
std::optional<std::uint16_t> local_port(std::string_view address);

/// Whether its health page or, failing that, its front page answers.
bool running(std::string_view address, const std::stop_token& stop);
Status status(const std::string& address, const std::stop_token& stop);

/// Starts it unless the address answers already. False when it has not answered after 40 seconds.
bool start(std::string_view address, std::uint16_t port, const std::stop_token& stop);
/// Asks it to end, without waiting. False when it was not running.
bool stop();

}  // namespace reva::searxng
