#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/guarded.hpp"

/// The learner's view of what agents, installs and preparations are doing.
namespace reva::execution_log {

/// A group of lines. A lesson preparation runs under its session's id, other work under
/// "activity:subject"; what belongs to no course names the course "desk".
struct Run {
  std::string run_id;
  std::string course_id;

  bool operator==(const Run&) const = default;
};

/// A line, with the run that was open when it was said.
struct Reported {
  std::string line;
  std::optional<Run> run;
};

using CurrentRun = Guarded<std::optional<Run>>;

/// Dropping it ends whichever run is open.
class [[nodiscard]] RunGuard {
 public:
  explicit RunGuard(std::shared_ptr<CurrentRun> current) : current_(std::move(current)) {}
  RunGuard(RunGuard&&) = default;
  ~RunGuard();

 private:
  std::shared_ptr<CurrentRun> current_;
};

/// Where lines are said, from any thread and without waiting. Copies share one open run.
class Feed {
 public:
  using Listener = std::function<void(Reported)>;

  /// Without a listener, lines are dropped.
  explicit Feed(Listener listener) : listener_(std::move(listener)) {}
  Feed() = default;

  /// Opens a run, in place of any that is open.
  RunGuard begin(std::string run_id, std::string course_id) const;
  std::optional<Run> current() const;

  void say(std::string_view line) const;
  /// Says a line of a child process's output without its trailing white space, unless it is blank.
  void say_output(std::string_view line, std::string_view indent = {}) const;

 private:
  Listener listener_;
  std::shared_ptr<CurrentRun> current_ = std::make_shared<CurrentRun>();
};

}  // namespace reva::execution_log
