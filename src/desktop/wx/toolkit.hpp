#pragma once

#include <functional>

#include <wx/app.h>

namespace reva::desktop {

/// wxWidgets, started for as long as this lives. There is one to a process.
class Toolkit {
 public:
  struct Requests {
    std::function<void()> reopen;
    /// The system's own Quit, which the desk may refuse.
    std::function<void()> quit;
    /// SIGTERM or Ctrl+C.
    std::function<void()> terminate;
  };

  /// Throws when there is no display.
  explicit Toolkit(Requests requests);
  Toolkit(const Toolkit&) = delete;
  Toolkit& operator=(const Toolkit&) = delete;
  ~Toolkit();
};

}  // namespace reva::desktop
