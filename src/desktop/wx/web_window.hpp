#pragma once

#include <deque>
#include <functional>
#include <string>

#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/webview.h>

#include "desktop/assets.hpp"
#include "platform/window.hpp"

namespace reva::desktop {

/// A frame filled with a web view that shows the desk's own pages and no others. Like every frame
/// of the toolkit, it is made with `new` and deletes itself some time after `close`. A window whose
/// plan says so lets its web view go while it stays hidden, and makes a new one when shown.
class WebWindow final : public wxFrame, public platform::Window {
 public:
  struct Page {
    const Assets& assets;
    /// Runs before the page's own scripts.
    std::string script;
    std::function<void(std::string message)> on_message;
  };

  WebWindow(const platform::WindowPlan& plan, Page page);

  /// Hands a message to the page's `window.desk`.
  void send(std::string_view message);
  bool is_closed() const { return closed_; }

  const std::string& label() const override { return label_; }
  bool is_visible() const override { return IsShown(); }
  bool has_focus() const override;
  platform::Size size() const override;

  void show() override;
  void hide() override;
  void focus() override;
  void request_attention() override { RequestUserAttention(wxUSER_ATTENTION_ERROR); }
  void close() override;

  void place(platform::Rect frame) override;
  void resize(platform::Size size) override;
  void keep_above(bool above) override;
  void fill_display(std::optional<platform::Rect> display) override;
  void leave_display() override;

 private:
  void create_frame(const platform::WindowPlan& plan);
  void keep_at_least(platform::Size size);
  void make_page(const std::string& path);
  void wait_to_let_page_go();
  void let_page_go();
  void let_go_when_idle();
  void destroy_when_idle();

  std::string label_;
  platform::WindowStyle style_;
  Page page_;
  std::function<fs::path()> chooser_folder_;
  /// Null while the page is let go.
  wxWebView* view_ = nullptr;
  /// Where a page made anew begins.
  std::string path_;
  std::optional<std::chrono::milliseconds> page_kept_hidden_;
  wxTimer hidden_;
  /// Until the page has spoken, it could not take its messages, which wait for it.
  bool page_has_called_ = false;
  std::deque<std::string> waiting_;
  int scripts_running_ = 0;
  /// The page goes once its scripts have ended, unless the window is shown first.
  bool letting_go_ = false;
  bool closed_ = false;
};

}  // namespace reva::desktop
