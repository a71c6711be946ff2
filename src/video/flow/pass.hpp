#pragma once

#include <cstdint>
#include <string>

/// One agent pass of a take.
namespace reva::video::flow {

struct Pass {
  enum class Kind { Plan, Review, Lens, Trim, Repair, Revise };
  Kind kind = Kind::Plan;
  /// For a lens pass, its lens, counted from 1.
  std::uint32_t lens = 0;

  /// "plan", "review", "lens-2", ...: the name its kept answer is filed under.
  std::string name() const;
  /// The progress line the learner reads while it runs.
  std::string says() const;
};

}  // namespace reva::video::flow
