#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "system/processes/child.hpp"

namespace reva::test {

/// A running `vellacord-headless`, in the test's sandbox and with the test's environment.
class Desk {
 public:
  explicit Desk(std::vector<std::string> flags = {});
  /// Runs `program` in the place of the build's, and writes its log to `log` where one is given.
  Desk(std::vector<std::string> flags, fs::path program, fs::path log = {});
  ~Desk();

  /// The command's reply. A rejection is thrown with its text.
  Json call(std::string_view command, const Json& args = Json::object());
  /// The text that the command is rejected with, or "(nothing thrown)".
  std::string rejection(std::string_view command, const Json& args = Json::object());

  /// Sends a call without waiting; `reply` then waits for it.
  std::uint64_t send(std::string_view command, const Json& args = Json::object());
  /// The same, with its arguments before its command, as any writer of JSON may put them.
  std::uint64_t send_arguments_first(std::string_view command, const Json& args);
  Json reply(std::uint64_t id);
  /// Whether the answer to a call sent has come among those read so far.
  bool answered(std::uint64_t id) const { return answers_.contains(id); }
  /// Sends one line as it stands and returns the next answer whole.
  Json exchange(std::string_view line);

  /// Takes the payload of the oldest event of this name, waiting for one if need be.
  Json next_event(std::string_view name);
  /// Takes the payloads of all such events that have arrived so far.
  std::vector<Json> take_events(std::string_view name);

  /// Ends the input and waits for the exit code.
  int quit();
  /// Ends the desk as a crash would.
  void kill();
  /// Quits if it still runs, and starts again on the same data.
  void restart();

  pid_t pid() const { return child_->pid(); }
  static fs::path data_folder();
  static fs::path database_file();

 private:
  void start();
  /// Lets the desk's process go once it has ended, or been killed.
  void let_go();
  void write_line(std::string_view line);
  Json read_message();
  /// Reads one message; events are put aside, an answer is returned.
  std::optional<Json> receive();

  std::vector<std::string> flags_;
  fs::path program_;
  fs::path log_;
  std::optional<process::Child> child_;
  Descriptor input_;
  Descriptor output_;
  std::string unread_;
  std::uint64_t last_id_ = 0;
  std::map<std::uint64_t, Json> answers_;
  std::map<std::string, std::vector<Json>, std::less<>> events_;
};

}  // namespace reva::test
