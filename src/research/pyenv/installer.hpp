#pragma once

#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <boost/describe.hpp>

#include "storage/feed.hpp"
#include "system/processes/child.hpp"

namespace reva::pyenv {

/// One step of an install, as the learner sees it.
struct Step {
  std::string step;
  bool ok = false;
  std::string output;
};
BOOST_DESCRIBE_STRUCT(Step, (), (step, ok, output))

/// The command without the variables by which another Python would leak into it.
process::Command isolated(process::Command command);

/// Records the steps of one install and narrates them in the execution log. A step's failure is
/// its outcome, not an exception; only `Stopped` passes.
class Installer {
 public:
  Installer(execution_log::Feed feed, std::stop_token stop)
      : feed_(std::move(feed)), stop_(std::move(stop)) {}

  /// A step that runs one program.
  bool run(std::string_view name, process::Command command);
  /// A step whose output is what `work` returns or throws.
  bool attempt(std::string_view name, const std::function<std::string()>& work);
  /// A step that has already happened.
  bool push(std::string_view name, bool ok, std::string output = {});

  void say(std::string_view line) const { feed_.say(line); }

  /// For use within `attempt`: a program's output, and the body at an address.
  std::string capture(process::Command command) const;
  std::string download(const std::string& url) const;

  const std::vector<Step>& steps() const { return steps_; }
  const std::stop_token& stop() const { return stop_; }

 private:
  execution_log::Feed feed_;
  std::stop_token stop_;
  std::vector<Step> steps_;
};

}  // namespace reva::pyenv
