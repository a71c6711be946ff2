#pragma once

#include <utility>
#include <vector>

#include <sys/types.h>

#include "agents/job/processes.hpp"

/// The processes of a tool's run: those below it, and the hunt for the ones that left its group.
namespace reva::video::run {

struct ProcessRow {
  pid_t pid;
  pid_t parent;
  pid_t group;
};
/// The processes below `root`.
std::vector<pid_t> descendants(const std::vector<ProcessRow>& table, pid_t root);

/// Descendants that left the tool's group, remembered with their start times, so that they end
/// with it and nothing that took their number since is touched.
class Tree {
 public:
  explicit Tree(pid_t root) : root_(root) {}
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;
  ~Tree() { end(); }

  /// Remembers the descendants that are outside the group now.
  void look();
  /// Kills those remembered that are still the same processes.
  void end();

 private:
  pid_t root_;
  std::vector<std::pair<pid_t, Instant>> remembered_;
};

}  // namespace reva::video::run
