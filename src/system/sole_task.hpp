#pragma once

#include <optional>
#include <stop_token>
#include <string>

#include "system/gate.hpp"
#include "system/tasks.hpp"

namespace reva {

/// A job of which at most one runs. Neither call waits, and its owner keeps them from overlapping.
class SoleTask {
 public:
  SoleTask(Tasks& tasks, std::string name) : tasks_(tasks), name_(std::move(name)) {}

  /// Stops the work that runs. The new work begins once that has ended.
  void start(Tasks::Work work);
  void stop();

 private:
  Tasks& tasks_;
  const std::string name_;
  Gate turn_;
  std::optional<std::stop_source> running_;
};

}  // namespace reva
