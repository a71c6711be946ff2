#include <algorithm>
#include <chrono>
#include <list>
#include <optional>
#include <vector>

#include <wx/toplevel.h>
#include <wx/webview.h>

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/log.hpp"
#include "base/product.hpp"
#include "desktop/wx/native.hpp"
#include "platform/folders.hpp"

// Last, because X11 defines macros with common names.
#include <gdk/gdkx.h>
#include <webkit2/webkit2.h>

namespace reva::desktop::native {
namespace {

using Clock = std::chrono::steady_clock;

constexpr guint grab_interval_ms = 100;
/// Longer than any keyboard waits before it repeats a key.
constexpr std::chrono::seconds longest_repeat_delay{1};
constexpr unsigned shortcut_modifiers = ControlMask | Mod1Mask | ShiftMask | Mod4Mask;
constexpr GdkRGBA page_colour{0x14 / 255.0, 0x11 / 255.0, 0x18 / 255.0, 1};
constexpr GdkRGBA no_colour{};

/// Null under Wayland, which lets no program place its windows or grab keys.
::Display* x_display() {
  GdkDisplay* display = gdk_display_get_default();
  return GDK_IS_X11_DISPLAY(display) ? GDK_DISPLAY_XDISPLAY(display) : nullptr;
}

GtkWindow* gtk_window(wxTopLevelWindow& window) { return GTK_WINDOW(window.GetHandle()); }

/// The window of ours that has the focus. GTK's own idea of that stands still during a grab.
GdkWindow* focused_window() {
  ::Window focus = 0;
  int revert_to = 0;
  XGetInputFocus(x_display(), &focus, &revert_to);
  GdkWindow* window = gdk_x11_window_lookup_for_display(gdk_display_get_default(), focus);
  if (window == nullptr || window == gdk_get_default_root_window()) return nullptr;
  return gdk_window_get_toplevel(window);
}

struct HotKey {
  unsigned code = 0;
  unsigned modifiers = 0;
  std::function<void()> on_press;
  /// While it is held down, when it was last heard of.
  std::optional<Clock::time_point> down;
};

std::list<HotKey> hot_keys;

/// Whether the key was a shortcut's. One that is held down counts as one press.
bool on_key(bool pressed, unsigned code, unsigned state) {
  for (auto& key : hot_keys) {
    if (code != key.code) continue;
    if (!pressed) key.down.reset();
    if (!pressed || (state & shortcut_modifiers) != key.modifiers) continue;
    const auto before = std::exchange(key.down, Clock::now());
    if (!before || *key.down - *before > longest_repeat_delay) key.on_press();
    return true;
  }
  return false;
}

GdkFilterReturn on_root_event(GdkXEvent* native, GdkEvent*, gpointer) {
  const auto& event = *static_cast<XEvent*>(native);
  const bool is_key = event.type == KeyPress || event.type == KeyRelease;
  if (is_key) on_key(event.type == KeyPress, event.xkey.keycode, event.xkey.state);
  return is_key ? GDK_FILTER_REMOVE : GDK_FILTER_CONTINUE;
}

/// While the keyboard is held, shortcuts arrive at our windows like any other key.
gboolean on_window_event(GtkWidget*, GdkEvent* event, gpointer) {
  const bool is_key = event->type == GDK_KEY_PRESS || event->type == GDK_KEY_RELEASE;
  return is_key &&
         on_key(event->type == GDK_KEY_PRESS, event->key.hardware_keycode, event->key.state);
}

GdkSeat* seat() { return gdk_display_get_default_seat(gdk_display_get_default()); }

/// Keeps the grab on whichever of our windows has the focus, and takes it back after a menu.
gboolean renew_grab(gpointer) {
  static const GdkWindow* holder = nullptr;
  GdkWindow* focused = focused_window();
  const bool grabbed =
      gdk_display_device_is_grabbed(gdk_display_get_default(), gdk_seat_get_keyboard(seat()));
  if (focused != nullptr && gdk_window_is_visible(focused) && (focused != holder || !grabbed)) {
    const auto outcome = gdk_seat_grab(seat(), focused, GDK_SEAT_CAPABILITY_KEYBOARD, false,
                                       nullptr, nullptr, nullptr, nullptr);
    holder = outcome == GDK_GRAB_SUCCESS ? focused : nullptr;
  }
  return G_SOURCE_CONTINUE;
}

/// Runs once wxWidgets has let a navigation pass.
gboolean allow_autoplay(WebKitWebView*, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return false;
  auto* policies =
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
  webkit_policy_decision_use_with_policies(decision, policies);
  g_object_unref(policies);
  return true;
}

/// A view's page is loaded again at once after its process ends. A process that cannot start at
/// all would so be started many times a second: while it ends again soon after, each new start
/// waits twice as long as the one before.
class Restarts {
 public:
  static void on_crash(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer self) {
    const auto pause = static_cast<Restarts*>(self)->next_pause();
    if (pause == std::chrono::milliseconds{}) {
      log::error("the web view ended unexpectedly; loading its page again");
      webkit_web_view_reload(view);
      return;
    }
    log::error("the web view ended again; loading its page again in {} ms", pause.count());
    g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(pause.count()), reload,
                       g_object_ref(view), g_object_unref);
  }

  static void forget(gpointer self, GClosure*) { delete static_cast<Restarts*>(self); }

 private:
  static constexpr std::chrono::minutes settled{1};
  static constexpr std::chrono::milliseconds first_pause{500};
  static constexpr std::chrono::seconds longest_pause{30};

  static gboolean reload(gpointer view) {
    webkit_web_view_reload(WEBKIT_WEB_VIEW(view));
    return G_SOURCE_REMOVE;
  }

  std::chrono::milliseconds next_pause() {
    const auto now = Clock::now();
    const bool soon_again = ended_ && now - *ended_ < settled + pause_;
    pause_ = soon_again
                 ? std::clamp<std::chrono::milliseconds>(pause_ * 2, first_pause, longest_pause)
                 : std::chrono::milliseconds{};
    ended_ = now;
    return pause_;
  }

  std::optional<Clock::time_point> ended_;
  std::chrono::milliseconds pause_{};
};

void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* message,
                       wxWebView* page) {
  char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(message));
  wxWebViewEvent event{wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, page->GetId(), {}, {}};
  event.SetString(wxString::FromUTF8(text));
  g_free(text);
  page->HandleWindowEvent(event);
}

void on_script_done(GObject* view, GAsyncResult* result, gpointer page) {
  GError* failure = nullptr;
  if (JSCValue* value =
          webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &failure)) {
    g_object_unref(value);
  }
  if (failure != nullptr) {
    log::debug("a script in the page failed: {}", failure->message);
    g_error_free(failure);
  }
  auto* web = static_cast<wxWebView*>(page);
  wxWebViewEvent event{wxEVT_WEBVIEW_SCRIPT_RESULT, web->GetId(), {}, {}};
  web->HandleWindowEvent(event);
}

bool has_graphics_card() {
  return !files::names_in("/dev/dri").empty() || files::exists("/dev/nvidiactl");
}

}  // namespace

void before_toolkit_starts() {
  // The window system knows the desk by this name, whatever the program's file is called.
  g_set_prgname(std::string{product::program}.c_str());
  gdk_set_allowed_backends("x11,*");
  // An imitated graphics card takes far more time and memory than plain drawing. The view's own
  // setting would come too late for its process, which then crashes.
  if (!has_graphics_card()) g_setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", false);
}

void after_toolkit_started() {
  // Loading the dark theme takes a while, and nothing the toolkit draws shows at start-up: the
  // pages draw themselves. It waits for the first moment that the window thread has nothing to
  // do, while the pages' process starts.
  g_idle_add_full(
      G_PRIORITY_LOW,
      [](gpointer) {
        g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", true,
                     nullptr);
        return G_SOURCE_REMOVE;
      },
      nullptr, nullptr);
}

namespace {

/// Desks before this one left the engine's data in its own place, named after the program.
void move_earlier_page_data(const fs::path& earlier, const fs::path& folder) {
  std::error_code absent;
  if (!fs::is_directory(earlier, absent) || fs::exists(folder, absent)) return;
  log::on_failure(log::Level::Warn, "could not move the pages' storage into the data folder", [&] {
    std::error_code elsewhere;
    fs::rename(earlier, folder, elsewhere);
    if (!elsewhere) return;
    try {
      fs::copy(earlier, folder, fs::copy_options::recursive);
    } catch (const fs::filesystem_error&) {
      // Left whole where it was, it is moved at the next start.
      fs::remove_all(folder, elsewhere);
      throw;
    }
    fs::remove_all(earlier);
  });
}

}  // namespace

void keep_page_data_in(const fs::path& folder) {
  const fs::path data_root = g_get_user_data_dir();
  const fs::path cache_root = g_get_user_cache_dir();
  move_earlier_page_data(data_root / product::program, folder);
  std::error_code absent;
  fs::remove_all(cache_root / product::program, absent);

  // The engine places its data and its cache below the system's folders for them, each under the
  // program's name as it is when the engine first asks for that folder. So for that moment the
  // name is the way to them.
  const std::string program = g_get_prgname();
  auto* data = webkit_web_context_get_website_data_manager(webkit_web_context_get_default());
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  g_set_prgname(folder.lexically_relative(data_root).c_str());
  webkit_website_data_manager_get_local_storage_directory(data);
  g_set_prgname(std::string{product::identifier}.c_str());
  webkit_website_data_manager_get_disk_cache_directory(data);
  G_GNUC_END_IGNORE_DEPRECATIONS
  g_set_prgname(program.c_str());
}

namespace {

void serve_page(WebKitURISchemeRequest* request, gpointer assets) {
  try {
    auto asset =
        static_cast<const Assets*>(assets)->find(webkit_uri_scheme_request_get_uri(request));
    const auto size = static_cast<gint64>(asset.content.size());
    // The stream frees the content as soon as the engine has read it.
    auto* content = new std::string{std::move(asset.content)};
    GBytes* bytes = g_bytes_new_with_free_func(
        content->data(), content->size(),
        [](gpointer held) { delete static_cast<std::string*>(held); }, content);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    webkit_uri_scheme_request_finish(request, stream, size, std::string{asset.type}.c_str());
    g_object_unref(stream);
  } catch (const std::exception& failure) {
    log::error("could not serve the interface: {}", failure.what());
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, failure.what());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
  }
}

}  // namespace

bool serve_pages(const Assets& assets) {
  webkit_web_context_register_uri_scheme(webkit_web_context_get_default(),
                                         std::string{page_scheme}.c_str(), serve_page,
                                         const_cast<Assets*>(&assets), nullptr);
  return true;
}

void prepare(wxTopLevelWindow& window, wxWebView& page, platform::WindowStyle style) {
  gtk_window_set_accept_focus(gtk_window(window), style != platform::WindowStyle::Cover);
  gtk_window_set_role(gtk_window(window), window.GetName().utf8_str());
  // Not "key-press-event": the toolkit's own handler lets no other see that.
  g_signal_connect(gtk_window(window), "event", G_CALLBACK(on_window_event), nullptr);
  auto* view = WEBKIT_WEB_VIEW(page.GetNativeBackend());
  // The toolkit wraps the view in a scroller, which would keep the keyboard until the first click.
  gtk_widget_set_can_focus(page.GetHandle(), false);
  gtk_widget_grab_focus(GTK_WIDGET(view));
  const bool transparent = window.GetBackgroundStyle() == wxBG_STYLE_TRANSPARENT;
  webkit_web_view_set_background_color(view, transparent ? &no_colour : &page_colour);
  g_signal_connect(view, "decide-policy", G_CALLBACK(allow_autoplay), nullptr);
  g_signal_connect_data(view, "web-process-terminated", G_CALLBACK(Restarts::on_crash),
                        new Restarts, Restarts::forget, GConnectFlags{});
  // A proxy could not reach the local media, and must not learn their secret address.
  webkit_website_data_manager_set_network_proxy_settings(
      webkit_web_view_get_website_data_manager(view), WEBKIT_NETWORK_PROXY_MODE_NO_PROXY, nullptr);
}

namespace {

using ChooserFolder = std::function<fs::path()>;

/// Why the page could not read one of the chosen files: the page's reading of a pipe or a device
/// would wait for ever, or never end.
std::optional<std::string> refusal_of(const std::vector<const gchar*>& names) {
  for (const auto* name : names) {
    try {
      files::refuse_other_than_file(name);
    } catch (const files::NotAFile& other) {
      return fmt::format("{} is {}, not a file that Vellacord can open. Choose a file.",
                         platform::shown_path(other.path()), other.kind());
    }
  }
  return std::nullopt;
}

/// Says why over the chooser, which stays open for another choice.
void show_refusal(GtkDialog* chooser, const std::string& sentence) {
  auto* message = gtk_message_dialog_new(
      GTK_WINDOW(chooser), GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "%s", sentence.c_str());
  gtk_window_set_title(GTK_WINDOW(message), "Not a file");
  g_signal_connect(message, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(message);
}

void on_files_chosen(GtkDialog* dialog, gint response, gpointer data) {
  auto* request = static_cast<WebKitFileChooserRequest*>(data);
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* chosen = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    std::vector<const gchar*> names;
    for (GSList* file = chosen; file; file = file->next) {
      names.push_back(static_cast<const gchar*>(file->data));
    }
    if (const auto refused = refusal_of(names)) {
      g_slist_free_full(chosen, g_free);
      show_refusal(dialog, *refused);
      return;
    }
    names.push_back(nullptr);
    webkit_file_chooser_request_select_files(request, names.data());
    g_slist_free_full(chosen, g_free);
  } else {
    webkit_file_chooser_request_cancel(request);
  }
  g_object_unref(request);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

/// As the web view's own chooser, but beginning in the desk's folder rather than at recent files,
/// from where a newcomer would find no way to it.
gboolean choose_files(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer data) {
  fs::path folder;
  log::on_failure(log::Level::Warn, "the file chooser's folder could not be found",
                  [&] { folder = (*static_cast<ChooserFolder*>(data))(); });
  auto* dialog = gtk_file_chooser_dialog_new(
      "Choose a file", GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(view))),
      GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel", GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT,
      nullptr);
  gtk_window_set_modal(GTK_WINDOW(dialog), true);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser,
                                       webkit_file_chooser_request_get_select_multiple(request));
  if (auto* filter = webkit_file_chooser_request_get_mime_types_filter(request)) {
    gtk_file_chooser_set_filter(chooser, filter);
  }
  if (!folder.empty()) gtk_file_chooser_set_current_folder(chooser, folder.c_str());
  g_signal_connect(dialog, "response", G_CALLBACK(on_files_chosen), g_object_ref(request));
  gtk_widget_show(dialog);
  return true;
}

}  // namespace

void open_choosers_in(wxWebView& page, std::function<fs::path()> folder) {
  g_signal_connect_data(
      WEBKIT_WEB_VIEW(page.GetNativeBackend()), "run-file-chooser", G_CALLBACK(choose_files),
      new ChooserFolder(std::move(folder)),
      [](gpointer data, GClosure*) { delete static_cast<ChooserFolder*>(data); }, GConnectFlags{});
}

void open_message_port(wxWebView& page, const std::string& name) {
  // The toolkit's own way waits for the page's process to start, and all of start-up with it.
  auto* scripts =
      webkit_web_view_get_user_content_manager(WEBKIT_WEB_VIEW(page.GetNativeBackend()));
  g_signal_connect(scripts, ("script-message-received::" + name).c_str(),
                   G_CALLBACK(on_script_message), &page);
  webkit_user_content_manager_register_script_message_handler(scripts, name.c_str());
}

void close_message_port(wxWebView& page) {
  auto* scripts =
      webkit_web_view_get_user_content_manager(WEBKIT_WEB_VIEW(page.GetNativeBackend()));
  g_signal_handlers_disconnect_by_data(scripts, &page);
}

/// Straight to the page, where the toolkit's own way would wrap the script in a call of `eval`.
void run_script(wxWebView& page, const std::string& script) {
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(page.GetNativeBackend()), script.data(),
                                      static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
                                      on_script_done, &page);
}

const bool scripts_run_through_eval = false;

bool has_focus(wxTopLevelWindow& window) {
  if (x_display() == nullptr) return window.IsActive();
  const GdkWindow* focused = focused_window();
  return focused != nullptr && focused == gtk_widget_get_window(window.GetHandle());
}

void take_focus(wxTopLevelWindow& window) {
  GdkWindow* surface = gtk_widget_get_window(window.GetHandle());
  if (x_display() == nullptr || surface == nullptr) return window.Raise();
  // A window manager grants the focus only to a request newer than the learner's last input.
  gtk_window_present_with_time(gtk_window(window), gdk_x11_get_server_time(surface));
}

void show_on_all_workspaces(wxTopLevelWindow& window, bool everywhere) {
  (everywhere ? gtk_window_stick : gtk_window_unstick)(gtk_window(window));
}

void close_menus() {
  GtkWidget* grabbing = gtk_grab_get_current();
  if (GTK_IS_MENU_SHELL(grabbing)) gtk_menu_shell_cancel(GTK_MENU_SHELL(grabbing));
}

void hold_keyboard(bool held) {
  static guint timer = 0;
  if (x_display() == nullptr || held == (timer != 0)) return;
  if (held) {
    timer = g_timeout_add(grab_interval_ms, renew_grab, nullptr);
  } else {
    g_source_remove(std::exchange(timer, 0));
    gdk_seat_ungrab(seat());
  }
}

void add_shortcut(wxTopLevelWindow&, platform::Shortcut shortcut, std::function<void()> on_press) {
  ::Display* display = x_display();
  if (display == nullptr) throw Refusal("system-wide shortcuts need an X11 display");
  const unsigned code = XKeysymToKeycode(display, shortcut.key);
  if (code == 0) throw Refusal("the keyboard has no key {}", shortcut.key);
  const unsigned modifiers = (shortcut.control ? ControlMask : 0) | (shortcut.alt ? Mod1Mask : 0) |
                             (shortcut.shift ? ShiftMask : 0);

  gdk_x11_display_error_trap_push(gdk_display_get_default());
  // Caps Lock and Num Lock count as modifiers too.
  for (const unsigned locks : {0, LockMask, Mod2Mask, LockMask | Mod2Mask}) {
    XGrabKey(display, code, modifiers | locks, DefaultRootWindow(display), False, GrabModeAsync,
             GrabModeAsync);
  }
  if (gdk_x11_display_error_trap_pop(gdk_display_get_default()) != 0) {
    throw Refusal("another program has taken the combination");
  }
  if (hot_keys.empty())
    gdk_window_add_filter(gdk_get_default_root_window(), on_root_event, nullptr);
  hot_keys.push_back({code, modifiers, std::move(on_press)});
}

}  // namespace reva::desktop::native
