#pragma once

#include <csignal>
#include <optional>
#include <string>

#include "system/processes/child.hpp"

namespace reva::test {

/// One of the machine's programs, kept running in the sandbox until this is dropped.
class Service {
 public:
  /// Its output goes to "<program>.log" in the sandbox.
  explicit Service(process::Command command, const std::string& input = "");

  const process::Child& child() const { return *child_; }
  std::string output() const;
  /// Waits for the first line of its output.
  std::string first_line() const;

 private:
  fs::path log_;
  std::optional<process::Child> child_;
};

/// A private session bus that starts no service by itself. Desks started afterwards use it.
class SessionBus {
 public:
  SessionBus();

  /// Waits until some program answers to the name.
  void await_name(const std::string& name) const;

 private:
  Service daemon_;
};

/// A real, empty and unlocked keyring, for the tests in which a key is stored.
class Keyring {
 public:
  Keyring();

  const SessionBus& bus() const { return bus_; }
  /// What the desk stored for an account such as "groq_api_key".
  std::optional<std::string> find(const std::string& account) const;
  void lock() const;
  /// Keeps it from answering, until it is thawed.
  void freeze() const { daemon_.child().signal_group(SIGSTOP); }
  void thaw() const { daemon_.child().signal_group(SIGCONT); }

 private:
  SessionBus bus_;
  Service daemon_;
};

/// A real sound server that plays into a silent output, as a desktop session's does.
class SoundServer {
 public:
  SoundServer();

  std::string output() const { return daemon_.output(); }

 private:
  Service daemon_;
};

}  // namespace reva::test
