#pragma once

#include <functional>

#include <wx/bmpbndl.h>
#include <wx/taskbar.h>

#include "platform/desktop.hpp"

namespace reva::desktop {

/// The desk's mark in the menu bar, or in the tray.
class StatusIcon final : public wxTaskBarIcon {
 public:
  /// The item's handlers are posted on `desktop`.
  explicit StatusIcon(platform::Desktop& desktop);

  void show(platform::MenuBarItem item);

 private:
  wxMenu* CreatePopupMenu() override;

  platform::Desktop& desktop_;
  platform::MenuBarItem item_;
  wxBitmapBundle mark_;
};

}  // namespace reva::desktop
