#pragma once

#include <memory>
#include <optional>
#include <string>

#include "storage/sqlite.hpp"
#include "system/work_under_way.hpp"

namespace reva::state {
struct AppState;
}

namespace reva::commands {

/// What a call holds of the desk from the moment it arrives, before its arguments are read: a
/// restore's place as the one writer, or why it may not have it. Its handler lets go once the work
/// it guards is done, and the table does when the handler returns.
class Claim {
 public:
  /// Made on the window thread as the call arrives.
  using Make = std::shared_ptr<Claim> (*)(state::AppState& state);

  /// Every other write of the desk, and every tutor work that would begin, is refused with
  /// `sentence` until it is let go.
  Claim(db::Database& database, WorkUnderWay& work, const std::string& sentence)
      : sole_writer_(std::in_place, database, sentence), no_new_work_(work.hold(sentence)) {}
  /// Refused as the call arrived, for this reason in the learner's words.
  explicit Claim(std::string refusal) : refusal_(std::move(refusal)) {}

  /// Throws the refusal met as the call arrived.
  void require() const;
  void release() {
    no_new_work_.reset();
    sole_writer_.reset();
  }

 private:
  std::optional<db::WritesRefused> sole_writer_;
  std::optional<WorkUnderWay::Hold> no_new_work_;
  std::optional<std::string> refusal_;
};

}  // namespace reva::commands
