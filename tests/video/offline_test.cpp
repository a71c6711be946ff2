#include "video/frames/offline.hpp"

#include <gmock/gmock.h>

#include "support/sandbox.hpp"
#include "video/failed.hpp"
#include "video/hyperframes/runs.hpp"

namespace reva::video::frames {
namespace {

using namespace testing;

TEST(Offline, EveryWayAPageNamesAnAddressOutsideItsFolderIsFound) {
  const std::vector<std::pair<std::string, std::string>> leads{
      {R"(<img src="http://a.example/x.png">)", "http://a.example/x.png"},
      {R"(<IMG SRC = 'https://a.example/x.png'>)", "https://a.example/x.png"},
      {R"(<img src=//a.example/x.png>)", "//a.example/x.png"},
      {R"(<img srcset="x.png 1x, https://a.example/y.png 2x">)", "https://a.example/y.png"},
      {R"(<link rel="stylesheet" href="https://a.example/s.css">)", "https://a.example/s.css"},
      {R"(<script src="https://a.example/s.js"></script>)", "https://a.example/s.js"},
      {R"(<style>@import "https://a.example/s.css";</style>)", "https://a.example/s.css"},
      {R"p(<div style="background: URL( 'https://a.example/b.png' )">)p",
       "https://a.example/b.png"},
      {".vf { background-image: url(ftp://a.example/b.png) }", "ftp://a.example/b.png"},
      // Mermaid draws an image node as an SVG image.
      {R"(<image href="http://a.example/probe.png" width="80"/>)", "http://a.example/probe.png"},
      {R"(<image xlink:href="http://a.example/p.png"/>)", "http://a.example/p.png"},
      {R"(<video poster="https://a.example/p.png">)", "https://a.example/p.png"},
      {R"(<img src="ht&#116;p://a.example/x.png">)", "ht&#116;p://a.example/x.png"},
      {R"(<img src="ht	tp://a.example/x.png">)", "http://a.example/x.png"},
      {".a{background:url(\\68 ttp://a.example/x.png)}", "\\68 ttp://a.example/x.png"},
      {R"(<img src="file:///etc/passwd">)", "file:///etc/passwd"},
  };
  for (const auto& [page, url] : leads) {
    EXPECT_THAT(remote_references(page), ElementsAre(url)) << page;
  }
  EXPECT_THAT(remote_references(R"(<svg xmlns="http://www.w3.org/2000/svg"
      xmlns:xlink="http://www.w3.org/1999/xlink"><use href="#m"/><image href="data:image/png;base64,AA"/>
      </svg><img src="fonts/a.woff2"><script src="motion.js"></script>
      <style>@font-face{src:url("../fonts/inter.woff2")}</style><p>see http://a.example</p>)"),
              IsEmpty());
}

TEST(Offline, NoHyperframesRunStartsOnAPageThatNamesAnAddressOutside) {
  const auto project = test::sandbox() / "take";
  files::make_folders(project / "diagrams");
  files::write_whole(project / "index.html", "<html></html>");
  files::write_whole(project / "diagrams/f5.svg",
                     R"(<svg><image href="http://a.example/probe.png"/></svg>)");
  auto spec =
      run::ToolSpec::make("HyperFrames check", test::install_script("never", "exit 9"), project);
  const auto signal = agents::job::StopSignal::make();
  try {
    hyperframes::start(spec, signal.second, [](const auto&) {});
    FAIL() << "it ran";
  } catch (const Failed& refused) {
    EXPECT_STREQ(refused.what(),
                 "diagrams/f5.svg of the video names http://a.example/probe.png, which Vellacord "
                 "refuses: a video is made offline.");
    // Trying the stage again would meet the same page.
    EXPECT_FALSE(refused.resumable);
  }
}

}  // namespace
}  // namespace reva::video::frames
