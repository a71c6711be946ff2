#pragma once

#include <functional>

#include "base/files.hpp"
#include "desktop/assets.hpp"
#include "platform/desktop.hpp"

class wxTopLevelWindow;
class wxWebView;

/// What wxWidgets cannot do by itself. native_gtk.cpp has it from GTK and X11, and
/// native_plain.cpp makes do without.
namespace reva::desktop::native {

void before_toolkit_starts();
void after_toolkit_started();
/// The pages' local storage and the web engine's other data lie in `folder`, where what an earlier
/// desk kept in the engine's own place is moved. Before the first web view is made.
void keep_page_data_in(const fs::path& folder);

/// Serves the desk's pages to every web view, for as long as the desk runs, where the toolkit would
/// serve them through the first view that asked and no longer once that view is gone. Whether it
/// does so here; where not, each view serves them itself.
bool serve_pages(const Assets& assets);
/// Sets a new window up, before its page has begun to load. Its name becomes its role.
void prepare(wxTopLevelWindow& window, wxWebView& page, platform::WindowStyle style);
/// The file choosers that the page opens begin in the folder that `folder` gives at the time, and
/// refuse a pipe, a device or a socket, which the page would wait on for ever.
void open_choosers_in(wxWebView& page, std::function<fs::path()> folder);
/// What the page posts to this message handler arrives as the web view's script-message events.
void open_message_port(wxWebView& page, const std::string& name);
/// Before the page is destroyed: what it posts no longer arrives.
void close_message_port(wxWebView& page);
/// Runs a script in the page, which then reports the end as a script-result event.
void run_script(wxWebView& page, const std::string& script);
/// Whether `run_script` hands the script to the page's own `eval`, which the page's content
/// policy must then allow.
extern const bool scripts_run_through_eval;
bool has_focus(wxTopLevelWindow& window);
void take_focus(wxTopLevelWindow& window);
void show_on_all_workspaces(wxTopLevelWindow& window, bool everywhere);
/// An open menu runs an event loop of its own, which would keep the desk from ending.
void close_menus();

void hold_keyboard(bool held);
/// `owner` lives as long as the desk.
void add_shortcut(wxTopLevelWindow& owner, platform::Shortcut shortcut,
                  std::function<void()> on_press);

}  // namespace reva::desktop::native
