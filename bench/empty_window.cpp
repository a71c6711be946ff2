// What the desk is measured against: a window of the same size, whose web view shows nothing.

#include <cstdio>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/webview.h>

namespace {

class EmptyWindow final : public wxApp {
  bool OnInit() override {
    auto* frame = new wxFrame{nullptr, wxID_ANY, "Empty"};
    frame->SetClientSize(1100, 760);
    wxWebView::New(frame, wxID_ANY)->Bind(wxEVT_WEBVIEW_LOADED, [](wxWebViewEvent&) {
      std::fputs("page loaded\n", stderr);
    });
    return frame->Show();
  }
};

}  // namespace

wxIMPLEMENT_APP(EmptyWindow);
