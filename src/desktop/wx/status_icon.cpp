#include "desktop/wx/status_icon.hpp"

#include <wx/control.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include "base/embedded.hpp"
#include "base/error.hpp"
#include "desktop/wx/convert.hpp"
#include "platform/host.hpp"

namespace reva::desktop {
namespace {

constexpr int mark_side = 22;

wxBitmapBundle draw_mark() {
  const std::string svg{embedded::file("resources/icons/menu-bar.svg")};
  return wxBitmapBundle::FromSVG(svg.c_str(), {mark_side, mark_side});
}

/// The toolkit does not say where the item is, but a click on it is under the pointer.
platform::Rect around_pointer() {
  const wxPoint pointer = wxGetMousePosition();
  return {pointer.x - mark_side / 2, pointer.y - mark_side / 2, mark_side, mark_side};
}

}  // namespace

StatusIcon::StatusIcon(platform::Desktop& desktop) : desktop_(desktop), mark_(draw_mark()) {
  Bind(wxEVT_TASKBAR_LEFT_DOWN, [this](wxTaskBarIconEvent&) {
    desktop_.post(std::bind_front(item_.on_click, around_pointer()));
  });
}

void StatusIcon::show(platform::MenuBarItem item) {
  const bool looks_the_same = IsIconInstalled() && item.tooltip == item_.tooltip;
  item_ = std::move(item);
  if (!looks_the_same && !SetIcon(mark_, to_wx(item_.tooltip))) {
    throw Refusal("the system has no place for it");
  }
}

wxMenu* StatusIcon::CreatePopupMenu() {
  // On macOS the toolkit asks at every click, and reports the click only when there is no menu.
  const wxMouseState mouse = wxGetMouseState();
  if (platform::is_macos && !mouse.RightIsDown() && !mouse.RawControlDown()) return nullptr;

  auto* menu = new wxMenu;
  for (const auto& [id, text, enabled] : item_.menu) {
    if (text.empty()) {
      menu->AppendSeparator();
      continue;
    }
    wxMenuItem* entry = menu->Append(wxID_ANY, wxControl::EscapeMnemonics(to_wx(text)));
    entry->Enable(enabled);
    const auto choose = std::bind_front(item_.on_choice, id);
    menu->Bind(
        wxEVT_MENU, [this, choose](wxCommandEvent&) { desktop_.post(choose); }, entry->GetId());
  }
  return menu;
}

}  // namespace reva::desktop
