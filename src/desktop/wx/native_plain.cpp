/*
 * Supplies the platform hooks where the toolkit alone is enough, so many of them do nothing.
 * `serve_pages` answers false, which makes each web window register its own asset handler. The
 * message port, scripts, focus and shortcuts do real work.
 */
#include <wx/toplevel.h>
#include <wx/webview.h>

#include "base/error.hpp"
#include "desktop/wx/native.hpp"

namespace reva::desktop::native {

void before_toolkit_starts() {}
void after_toolkit_started() {}
/// The system's web view keeps its data in the program's own library folders.
void keep_page_data_in(const fs::path&) {}
bool serve_pages(const Assets&) { return false; }
void prepare(wxTopLevelWindow&, wxWebView&, platform::WindowStyle) {}
void open_choosers_in(wxWebView&, std::function<fs::path()>) {}
void open_message_port(wxWebView& page, const std::string& name) {
  page.AddScriptMessageHandler(name);
}
void close_message_port(wxWebView&) {}
/// The toolkit wraps each script in a call of `eval`.
void run_script(wxWebView& page, const std::string& script) {
  page.RunScriptAsync(wxString::FromUTF8(script));
}
const bool scripts_run_through_eval = true;
bool has_focus(wxTopLevelWindow& window) { return window.IsActive(); }
void take_focus(wxTopLevelWindow& window) { window.Raise(); }
void show_on_all_workspaces(wxTopLevelWindow&, bool) {}
void close_menus() {}
void hold_keyboard(bool) {}

void add_shortcut([[maybe_unused]] wxTopLevelWindow& owner,
                  [[maybe_unused]] platform::Shortcut shortcut,
                  [[maybe_unused]] std::function<void()> on_press) {
#if wxUSE_HOTKEY
  const int id = wxWindow::NewControlId();
  // The raw modifier is the Control key itself on macOS too, where the toolkit's plain one means
  // Command.
  const int modifiers = (shortcut.control ? wxMOD_RAW_CONTROL : 0) |
                        (shortcut.alt ? wxMOD_ALT : 0) | (shortcut.shift ? wxMOD_SHIFT : 0);
  // Bound to this id alone, so several shortcuts on one window each run their own callback.
  owner.Bind(
      wxEVT_HOTKEY, [on_press](wxKeyEvent&) { on_press(); }, id);
  if (owner.RegisterHotKey(id, modifiers, shortcut.key)) return;
#endif
  // Reached when registration fails, and also when the toolkit was built without hotkeys.
  throw Refusal("the system refused the combination");
}

}  // namespace reva::desktop::native
