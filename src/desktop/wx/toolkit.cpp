#include "desktop/wx/toolkit.hpp"

#include <csignal>

#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "base/error.hpp"
#include "base/log.hpp"
#include "base/product.hpp"
#include "desktop/wx/convert.hpp"
#include "desktop/wx/native.hpp"

namespace reva::desktop {
namespace {

/// Left alone, the toolkit shows its complaints in message boxes.
class Log final : public wxLog {
  void DoLogTextAtLevel(wxLogLevel level, const wxString& line) override {
    level <= wxLOG_Warning ? log::warn("{}", line.utf8_string())
                           : log::debug("{}", line.utf8_string());
  }
};

void log_assertion(const wxString&, int, const wxString& function, const wxString& condition,
                   const wxString& message) {
  log::error("{} expected {}: {}", function.utf8_string(), condition.utf8_string(),
             message.utf8_string());
}

class App final : public wxApp {
 public:
  explicit App(Toolkit::Requests requests) : requests_(std::move(requests)) {}

  bool OnInit() override {
    SetAppDisplayName(to_wx(product::name));
    SetExitOnFrameDelete(false);
    wxImage::AddHandler(new wxPNGHandler);
    Bind(wxEVT_QUERY_END_SESSION, [this](wxCloseEvent& event) {
      if (event.CanVeto()) event.Veto();
      requests_.quit();
    });
    // The toolkit calls these from its event loop, not from the signal's own context.
    for (const int signal : {SIGTERM, SIGINT}) {
      SetSignalHandler(signal, [](int) { static_cast<App*>(wxTheApp)->requests_.terminate(); });
    }
    return true;
  }

  /// Overrides the toolkit's own on macOS, and is never called elsewhere.
  virtual void MacReopenApp() { requests_.reopen(); }

 private:
  Toolkit::Requests requests_;
};

}  // namespace

Toolkit::Toolkit(Requests requests) {
  native::before_toolkit_starts();
  wxApp::SetInstance(new App{std::move(requests)});
  wxSetAssertHandler(log_assertion);
  wxLog::DisableTimestamp();
  delete wxLog::SetActiveTarget(new Log);

  // The desk's own flags are none of the toolkit's business.
  std::string program{product::program};
  char* arguments[] = {program.data(), nullptr};
  int count = 1;
  if (!wxEntryStart(count, arguments) || !wxTheApp->CallOnInit()) {
    throw Refusal("there is no display to open a window on");
  }
  native::after_toolkit_started();
}

Toolkit::~Toolkit() { wxEntryCleanup(); }

}  // namespace reva::desktop
