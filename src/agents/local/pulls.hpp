#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "base/guarded.hpp"
#include "base/json.hpp"
#include "system/tasks.hpp"

namespace reva::agents::local {

/// How far the download of a model has come.
struct PullState {
  std::string model;
  std::string status = "Starting download";
  std::optional<std::uint64_t> percent;
  /// Whether it has ended, well or badly.
  bool done = false;
  std::optional<std::string> error;
};
BOOST_DESCRIBE_STRUCT(PullState, (), (model, status, percent, done, error))

/// The model downloads of this run. No event announces a change: the interface asks.
class Pulls {
 public:
  /// Starts the server if need be and the download as a task, unless that one is running already.
  PullState pull(Tasks& tasks, const std::string& model, const std::stop_token& stop);
  std::vector<PullState> all() const;
  void forget(const std::string& model);

 private:
  void download(PullState state, const std::stop_token& stop);

  Guarded<std::map<std::string, PullState>> states_;
};

}  // namespace reva::agents::local
