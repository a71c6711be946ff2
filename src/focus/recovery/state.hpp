#pragma once

#include <string>
#include <vector>

#include "system/steady_clock.hpp"

namespace reva::recovery {

/// How far up the console's ladder the learner has come.
struct Stage {
  enum Kind { NotStarted, CodeIssued, CodeConfirmed, PhraseAccepted };

  Kind kind = NotStarted;
  /// Only while a code is issued.
  std::string code;
  Moment issued_at;
};

/// Counts the presses of the shortcut.
class Valve {
 public:
  /// Whether this press opens it. The count then starts again.
  bool press(Moment now);

 private:
  std::vector<Moment> presses_;
};

/// The stage outlasts the console's window, so an unfinished sequence can be taken up again.
struct RecoveryState {
  Stage stage;
  Valve valve;
  bool registered = false;
};

}  // namespace reva::recovery
