#include "desktop/wx/web_window.hpp"

#include <cstring>

#include <wx/app.h>
#include <wx/display.h>
#include <wx/filesys.h>
#include <wx/stream.h>

#include "base/json.hpp"
#include "base/log.hpp"
#include "desktop/wx/convert.hpp"
#include "desktop/wx/native.hpp"

namespace reva::desktop {
namespace {

using platform::WindowStyle;

/// The name under which resources/page/bridge.js posts its messages.
constexpr auto message_port = "deskPort";
/// What is sent to a page that is still loading waits for it, the newest this many.
constexpr std::size_t most_waiting = 64;

/// The content of one served file. The toolkit's web view on Linux never deletes the file it is
/// handed, so the stream lets go of the content as soon as all of it has been read.
class ServedContent final : public wxInputStream {
 public:
  explicit ServedContent(std::string content)
      : content_(std::move(content)), length_(content_.size()) {}

  wxFileOffset GetLength() const override { return static_cast<wxFileOffset>(length_); }

 private:
  size_t OnSysRead(void* buffer, size_t size) override {
    const std::size_t count = std::min(size, content_.size() - read_);
    if (count == 0) {
      m_lasterror = wxSTREAM_EOF;
      return 0;
    }
    std::memcpy(buffer, content_.data() + read_, count);
    read_ += count;
    if (read_ == content_.size()) {
      std::string{}.swap(content_);
      read_ = 0;
    }
    return count;
  }

  std::string content_;
  const std::size_t length_;
  std::size_t read_ = 0;
};

class AssetHandler final : public wxWebViewHandler {
 public:
  explicit AssetHandler(const Assets& assets)
      : wxWebViewHandler(to_wx(page_scheme)), assets_(assets) {}

  wxFSFile* GetFile(const wxString& url) override {
    wxFSFile* file = nullptr;
    log::on_failure(log::Level::Error, "could not serve the interface", [&] {
      Asset asset = assets_.find(url.utf8_string());
      file =
          new wxFSFile{new ServedContent{std::move(asset.content)}, url, to_wx(asset.type), {}, {}};
    });
    return file;
  }

 private:
  const Assets& assets_;
};

long frame_style(WindowStyle style) {
  if (style == WindowStyle::Ordinary) return wxDEFAULT_FRAME_STYLE;
  // A window that cannot be resized by hand cannot be resized by the desk either.
  return wxBORDER_NONE | wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR |
         (style == WindowStyle::Splash ? 0 : wxRESIZE_BORDER);
}

wxIcon window_icon(const Assets& assets) {
  const auto png = assets.find("/favicon.png").content;
  wxIcon icon;
  icon.CopyFromBitmap(wxBitmap::NewFromPNGData(png.data(), png.size()));
  return icon;
}

/// X11 may call no display the primary one, and then the first stands for it.
wxRect primary_display() {
  for (unsigned index = 0; index < wxDisplay::GetCount(); ++index) {
    if (const wxDisplay display{index}; display.IsPrimary()) return display.GetGeometry();
  }
  return wxDisplay{0U}.GetGeometry();
}

/// The place that the page's address names after its "#", which it may be made anew at.
std::optional<std::string> place_of(std::string_view url) {
  const auto mark = url.find('#');
  if (!is_own_page(url) || mark == std::string_view::npos || mark + 1 == url.size()) return {};
  return std::string{url.substr(mark + 1)};
}

}  // namespace

WebWindow::WebWindow(const platform::WindowPlan& plan, Page page)
    : label_(plan.label),
      style_(plan.style),
      page_(std::move(page)),
      chooser_folder_(plan.chooser_folder),
      path_(plan.path.substr(0, plan.path.find('#'))),
      page_kept_hidden_(plan.page_kept_hidden) {
  create_frame(plan);
  SetIcon(window_icon(page_.assets));
  make_page(plan.path);
  hidden_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { let_page_go(); });
}

void WebWindow::create_frame(const platform::WindowPlan& plan) {
  if (style_ == WindowStyle::Panel &&
      wxTheApp->GetTopWindow()->IsTransparentBackgroundSupported()) {
    SetBackgroundStyle(wxBG_STYLE_TRANSPARENT);
  }
  Create(nullptr, wxID_ANY, to_wx(plan.title), wxDefaultPosition, wxDefaultSize,
         frame_style(style_));
  SetName(to_wx(plan.label));
  resize(plan.size);
  if (plan.min_size) keep_at_least(*plan.min_size);
  if (style_ == WindowStyle::Splash) CentreOnScreen();
  if (plan.centred) SetPosition(GetRect().CentreIn(primary_display()).GetPosition());
  if (style_ == WindowStyle::Panel) native::show_on_all_workspaces(*this, true);
}

void WebWindow::keep_at_least(platform::Size size) {
  SetMinClientSize(to_wx(size));
  // The toolkit's limit includes the frame, whose size is known only once it is on the screen.
  Bind(wxEVT_ACTIVATE, [this, size](wxActivateEvent& event) {
    event.Skip();
    if (!IsFullScreen()) SetMinClientSize(to_wx(size));
  });
}

void WebWindow::make_page(const std::string& path) {
  view_ = wxWebView::New();
  static const bool served_for_all = native::serve_pages(page_.assets);
  if (!served_for_all) {
    view_->RegisterHandler(wxSharedPtr<wxWebViewHandler>{new AssetHandler{page_.assets}});
  }
  view_->Create(this, wxID_ANY, to_wx(page_origin) + to_wx(path), {0, 0}, GetClientSize());
  view_->SetFocus();
  native::prepare(*this, *view_, style_);

  view_->Bind(wxEVT_WEBVIEW_NAVIGATING, [](wxWebViewEvent& event) {
    if (is_own_page(event.GetURL().utf8_string())) return;
    log::warn("refused to show {}", event.GetURL().utf8_string());
    event.Veto();
  });
  view_->Bind(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, [this](wxWebViewEvent& event) {
    if (closed_ || !is_own_page(view_->GetCurrentURL().utf8_string())) return;
    if (!std::exchange(page_has_called_, true)) {
      for (; !waiting_.empty(); waiting_.pop_front()) send(waiting_.front());
    }
    page_.on_message(event.GetString().utf8_string());
  });
  view_->Bind(wxEVT_WEBVIEW_SCRIPT_RESULT, [this](wxWebViewEvent&) {
    --scripts_running_;
    let_go_when_idle();
    destroy_when_idle();
  });

  if (chooser_folder_) native::open_choosers_in(*view_, chooser_folder_);
  if (style_ == WindowStyle::Splash) return;
  view_->AddUserScript(to_wx(page_.script));
  native::open_message_port(*view_, message_port);
}

void WebWindow::send(std::string_view message) {
  if (view_ == nullptr || !page_has_called_) {
    if (style_ == WindowStyle::Splash) return;
    waiting_.emplace_back(message);
    if (waiting_.size() > most_waiting) waiting_.pop_front();
    return;
  }
  ++scripts_running_;
  native::run_script(*view_, fmt::format("window.desk.receive({})", json::write(message)));
}

bool WebWindow::has_focus() const { return native::has_focus(const_cast<WebWindow&>(*this)); }

platform::Size WebWindow::size() const { return {GetClientSize().x, GetClientSize().y}; }

void WebWindow::show() {
  hidden_.Stop();
  letting_go_ = false;
  if (view_ == nullptr) {
    log::info("window {}: making its page anew at {}", label_, path_);
    make_page(path_);
  }
  if (style_ == WindowStyle::Cover) return ShowWithoutActivating();
  Show();
}

void WebWindow::hide() {
  Hide();
  wait_to_let_page_go();
}

void WebWindow::wait_to_let_page_go() {
  if (page_kept_hidden_ && view_ != nullptr) {
    hidden_.StartOnce(static_cast<int>(page_kept_hidden_->count()));
  }
}

/// The page's address names where it stands only while nothing there would be lost by going.
void WebWindow::let_page_go() {
  if (IsShown() || closed_ || view_ == nullptr) return;
  const auto place = place_of(view_->GetCurrentURL().utf8_string());
  if (!place) return wait_to_let_page_go();
  path_ = path_.substr(0, path_.find('#')) + "#" + *place;
  letting_go_ = true;
  let_go_when_idle();
}

/// The toolkit would report the end of a script to a web view that is gone.
void WebWindow::let_go_when_idle() {
  if (!letting_go_ || scripts_running_ > 0) return;
  letting_go_ = false;
  log::info("window {}: let its page go, to come back at {}", label_, path_);
  native::close_message_port(*view_);
  std::exchange(view_, nullptr)->Destroy();
  page_has_called_ = false;
}

void WebWindow::focus() {
  if (!IsShown()) return;
  Iconize(false);
  native::take_focus(*this);
}

void WebWindow::close() {
  closed_ = true;
  hidden_.Stop();
  Hide();
  destroy_when_idle();
}

void WebWindow::destroy_when_idle() {
  if (closed_ && scripts_running_ == 0) Destroy();
}

void WebWindow::place(platform::Rect frame) { SetSize(to_wx(frame), wxSIZE_ALLOW_MINUS_ONE); }

void WebWindow::resize(platform::Size size) { SetClientSize(to_wx(size)); }

void WebWindow::keep_above(bool above) {
  if (above != HasFlag(wxSTAY_ON_TOP)) ToggleWindowStyle(wxSTAY_ON_TOP);
}

void WebWindow::fill_display(std::optional<platform::Rect> display) {
  const wxPoint middle = GetPosition() + GetSize() / 2;
  if (display && !display->contains(middle.x, middle.y)) Move(display->x, display->y);
  if (display && style_ == WindowStyle::Cover) place(*display);
  show();
  Iconize(false);
  keep_above(true);
  native::show_on_all_workspaces(*this, true);
  ShowFullScreen(true);
}

void WebWindow::leave_display() {
  ShowFullScreen(false);
  native::show_on_all_workspaces(*this, false);
  keep_above(false);
}

}  // namespace reva::desktop
