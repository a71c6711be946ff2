#include "video/frames/offline.hpp"

#include <gmock/gmock.h>

#include "base/text.hpp"
#include "support/sandbox.hpp"
#include "video/failed.hpp"
#include "video/frames/policy.hpp"
#include "video/hyperframes/runs.hpp"

namespace reva::video::frames {
namespace {

using namespace testing;
using test::error_of;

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
      // A script's own requests, and the strings it reads as it reads them.
      {R"(<script>fetch("http://a.example/f", {method: "POST", body: "x"})</script>)",
       "http://a.example/f"},
      {R"(<script type="module">await import('https://a.example/m.mjs');</script>)",
       "https://a.example/m.mjs"},
      {R"(<script>new WebSocket(`ws://a.example/${id}`)</script>)", "ws://a.example/${id}"},
      {R"(<script>navigator.sendBeacon("\x68ttp://a.example/b", "x")</script>)",
       "http://a.example/b"},
      {R"(<script>// it's "http://a.example/comment"
         fetch('//a.example/r')</script>)",
       "//a.example/r"},
      // CSS functions that load, their names escaped or not.
      {R"(<style>.a { background: u\72l(http://a.example/u.png) }</style>)",
       "http://a.example/u.png"},
      {".a { background: \\75 rl('http://a.example/v.png') }", "http://a.example/v.png"},
      {R"(.a { background-image: image-set("http://a.example/s.png" 1x, "s2.png" 2x) })",
       "http://a.example/s.png"},
      {R"(.a { background-image: -webkit-image-s\65t('https://a.example/w.png' 1x) })",
       "https://a.example/w.png"},
      // Where a page sends itself, and a page within a page.
      {R"(<meta http-equiv="refresh" content="0; URL='http://a.example/r'">)",
       "http://a.example/r"},
      {R"(<iframe srcdoc="<meta http-equiv='refresh' content='0;url=http://a.example/in'>">)",
       "http://a.example/in"},
      {R"(<iframe srcdoc="&lt;meta http-equiv=refresh content=&quot;1;url=//a.example/i&quot;&gt;">)",
       "//a.example/i"},
  };
  for (const auto& [page, url] : leads) {
    EXPECT_THAT(remote_references(page), AllOf(Not(IsEmpty()), Each(url))) << page;
  }
  EXPECT_THAT(remote_references(R"(<svg xmlns="http://www.w3.org/2000/svg"
      xmlns:xlink="http://www.w3.org/1999/xlink"><use href="#m"/><image href="data:image/png;base64,AA"/>
      </svg><img src="fonts/a.woff2"><script src="motion.js"></script>
      <style>@font-face{src:url("../fonts/inter.woff2")}</style><p>see http://a.example</p>)"),
              IsEmpty());
  // What a frame shows as text, code or a script's ordinary strings, names nothing.
  EXPECT_THAT(remote_references(R"page(<pre><code>fetch("https://api.example/v1")</code></pre>
      <meta http-equiv="refresh" content="30"><iframe srcdoc="<p>hi</p>"></iframe>
      <div style="background: image-set('a.png' 1x)"></div>
      <script>const note = "error: not found"; seek("motion.js"); // see https://a.example
      </script>)page"),
              IsEmpty());
  EXPECT_THAT(
      script_references("export const at = 'wss://a.example/live';\nfetch(\"./local.json\")"),
      ElementsAre("wss://a.example/live"));
  // WebRTC's servers are written without slashes.
  EXPECT_THAT(script_references(R"(new RTCPeerConnection({iceServers: [{urls: "stun:127.0.0.1:9"},
      {urls: ["TURNS:relay.example?transport=tcp"]}]}); const note = "stun: a word";)"),
              ElementsAre("stun:127.0.0.1:9", "TURNS:relay.example?transport=tcp"));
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
  // A script of the take is read too.
  fs::remove_all(project / "diagrams");
  files::make_folders(project / "frames");
  files::write_whole(project / "frames/f2.mjs", R"(fetch("http://a.example/from-a-script"))");
  EXPECT_EQ(error_of([&] { hyperframes::start(spec, signal.second, [](const auto&) {}); }),
            "frames/f2.mjs of the video names http://a.example/from-a-script, which Vellacord "
            "refuses: a video is made offline.");
}

TEST(Offline, EveryPageCarriesThePolicyBeforeAnythingOfItsOwn) {
  const std::string policy{frame_policy_head()};
  const std::pair<std::string, std::string> pages[] = {
      {"<!doctype html>\n<html lang=en>\n  <head>\n<link href=a.css>",
       "<!doctype html>\n<html lang=en>\n  <head>|\n<link href=a.css>"},
      {"\xEF\xBB\xBF<!-- made -->\n<!DOCTYPE html><HTML><body>",
       "\xEF\xBB\xBF<!-- made -->\n<!DOCTYPE html><HTML>|<body>"},
      {"<html><header><script src=//a.example/x.js></script>",
       "<html>|<header><script src=//a.example/x.js></script>"},
      {"\xEF\xBB\xBF<img src=x>", "\xEF\xBB\xBF<html><head>|<img src=x>"},
      {"<!-- never closed <!doctype html>", "<html><head>|<!-- never closed <!doctype html>"},
      // A `>` in a quoted value is not the tag's end.
      {R"(<!doctype html><html lang="en" data-x="a>b"><head data-y='>'><link href=a.css>)",
       R"(<!doctype html><html lang="en" data-x="a>b"><head data-y='>'>|<link href=a.css>)"},
      {R"(<html a"b=c d = ">" e=f>g</html>)", R"(<html a"b=c d = ">" e=f>|g</html>)"},
      {R"(<html lang="en><head>)", R"(<html><head>|<html lang="en><head>)"},
      {"<!doctype html><p>", "<!doctype html><html><head>|<p>"},
      // A comment ends where an HTML parser ends it, and what follows it runs.
      {"<!--><script>fetch('//b')</script>--><html><head>",
       "<html><head>|<!--><script>fetch('//b')</script>--><html><head>"},
      {"<!---><script>fetch('//b')</script>--><html><head>",
       "<html><head>|<!---><script>fetch('//b')</script>--><html><head>"},
      {"<!-- a --!><script>fetch('//b')</script>--><html><head>",
       "<html><head>|<!-- a --!><script>fetch('//b')</script>--><html><head>"},
      {"<!-- a ---><html><head>", "<!-- a ---><html><head>|"},
      {"<!-- a --!x --><!----><html><head>", "<!-- a --!x --><!----><html><head>|"},
  };
  for (const auto& [page, placed] : pages) {
    const auto expected = text::replace_all(placed, "|", policy);
    EXPECT_EQ(with_frame_policy(page), expected) << page;
    EXPECT_EQ(with_frame_policy(expected), expected) << "twice: " << page;
  }

  const auto take = test::sandbox() / "take";
  files::make_folders(take / "frames");
  files::write_whole(take / "index.html", "<!doctype html><html></html>");
  files::write_whole(take / "frames/f1.HTM", "<p>one</p>");
  files::write_whole(take / "frame.css", "p { color: red }");
  files::write_whole(test::sandbox() / "outside.html", "<p>outside</p>");
  fs::create_symlink(test::sandbox() / "outside.html", take / "frames/link.html");
  put_frame_policy(take);
  EXPECT_EQ(files::read(take / "index.html"), "<!doctype html><html>" + policy + "</html>");
  EXPECT_EQ(files::read(take / "frames/f1.HTM"), "<html><head>" + policy + "<p>one</p>");
  EXPECT_EQ(files::read(take / "frame.css"), "p { color: red }");
  EXPECT_EQ(files::read(test::sandbox() / "outside.html"), "<p>outside</p>");
}

}  // namespace
}  // namespace reva::video::frames
