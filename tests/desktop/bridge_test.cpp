/*
 * Checks which calls a window may make through the bridge, and how the pages themselves are found
 * and given their policy. The Grants tests send commands through the real dispatch to an
 * application set up without a screen, and look at the reply and at what was handed to the
 * system's opener. The Assets tests need none of this: they look up paths in a small pack built by
 * hand and insert a policy into short pages.
 */
#include "desktop/bridge.hpp"

#include <future>

#include <gmock/gmock.h>

#include "app/setup.hpp"
#include "desktop/assets.hpp"
#include "desktop/page_policy.hpp"
#include "support/events.hpp"
#include "support/headless_desktop.hpp"
#include "support/sandbox.hpp"

namespace reva::desktop {
namespace {

class Grants : public testing::Test {
 protected:
  // This script takes the place of the system's opener and writes its arguments to a file, so
  // nothing is really launched and the tests can read what would have been opened.
  Grants() { test::install_script("xdg-open", "echo $* > $HOME/opened"); }

  /// The reply, or the text of the rejection, once it came, on a task or at once.
  std::string ask(std::string_view window, std::string command, const Json& args = Json::object()) {
    // A promise cannot be copied, but the callback that holds it may be, so it is shared. Sharing
    // also keeps it alive should the reply arrive on another thread. Waiting on the future covers
    // both ways of answering.
    auto outcome = std::make_shared<std::promise<std::string>>();
    auto answered = outcome->get_future();
    bridge.dispatch(window, {std::move(command), json::Node::parse(json::write(args))},
                    [outcome](commands::Answer answer) {
                      outcome->set_value(answer ? *answer : answer.error());
                    });
    return answered.get();
  }

  static bool opens(const std::string& target) {
    // The script runs as its own process and may finish after the reply, hence the polling. The
    // newline is the one echo adds.
    return test::eventually(
        [&] { return files::try_read(test::home() / "opened") == target + "\n"; });
  }

  // The order of these members matters: the desktop uses the events, the state uses the desktop,
  // and the bridge refers to the state and the media server. They are destroyed in reverse, so
  // nothing outlives what it refers to.
  test::RecordedEvents events;
  test::HeadlessDesktop desktop{events};
  std::unique_ptr<AppState> state = app::setup({.debug_day = true}, desktop);
  MediaServer media{state->data_dir};
  Bridge bridge{*state, media};
};

TEST_F(Grants, EveryWindowMayCallTheDeskButOnlySomeTheHost) {
  EXPECT_EQ(ask("blanker-1", "hide_tray_panel"), "null");
  EXPECT_EQ(ask("tray", "plugin:event|listen"), "null");
  // The rights depend on the pair of window and command: the tray may listen to events and the
  // blanker may not, and even the main window may not close a window this way.
  for (const auto& [window, command] : {std::pair{"blanker-1", "plugin:event|listen"},
                                        {"splashscreen", "plugin:opener|open_url"},
                                        {"tray", "plugin:opener|open_path"},
                                        {"main", "plugin:window|close"}}) {
    EXPECT_EQ(ask(window, command), fmt::format("{} not allowed by ACL", command));
  }
}

TEST_F(Grants, OnlyWebMailAndTelephoneAddressesAreOpened) {
  // An address beginning with a hyphen would reach the opener as an option, so it is refused like
  // a local file or a script.
  for (const std::string url : {"file:///etc/passwd", "--help", "javascript:alert(1)"}) {
    EXPECT_EQ(ask("tray", "plugin:opener|open_url", {{"url", url}}),
              "Not allowed to open url " + url);
  }
  EXPECT_EQ(ask("tray", "plugin:opener|open_url", {{"url", "https://example.org/a"}}), "null");
  EXPECT_TRUE(opens("https://example.org/a"));
}

TEST_F(Grants, OnlyATakesFinalVideoIsOpenedOrRevealed) {
  const auto out = state->data_dir / "video/session/take/out";
  files::make_folders(out);
  files::write_whole(out / "final.mp4", "");
  // The first path has the right folder and the wrong name. The second ends like a permitted one
  // but climbs out of the data folder on the way.
  for (const std::string& path :
       {std::string{out / "draft.mp4"}, std::string{state->data_dir / "video/../../out/final.mp4"},
        std::string{"/etc/passwd"}, std::string{"/no/such/file"}}) {
    for (const auto* command : {"plugin:opener|open_path", "plugin:opener|reveal_item_in_dir"}) {
      EXPECT_EQ(ask("main", command, {{"path", path}}), "Not allowed to open path " + path);
    }
  }
  // Checked before anything is permitted, so the missing file shows that none of the refused calls
  // reached the opener.
  EXPECT_FALSE(files::try_read(test::home() / "opened"));
  const std::string video = out / "final.mp4";
  EXPECT_EQ(ask("main", "plugin:opener|open_path", {{"path", video}}), "null");
  EXPECT_TRUE(opens(video));
  EXPECT_EQ(ask("main", "plugin:opener|reveal_item_in_dir", {{"path", video}}), "null");
  // Revealing the video opens the folder that contains it.
  EXPECT_TRUE(opens(out));
}

TEST(Assets, AnUnknownPathGetsTheStartPage) {
  // Brotli's form for one byte that is stored as it is.
  const auto entry = [](std::string_view path, char content) {
    // The 5 is the length of the packed content: three bytes in front, the character and one byte
    // at the end. The explicit length of 3 is needed because the text starts with zero bytes,
    // where an ordinary string would end.
    return fmt::format("5 {}\n{}{}\x03", path, std::string_view{"\0\0\x10", 3}, content);
  };
  const auto pack =
      entry("/index.html", 'i') + entry("/splashscreen.html", 's') + entry("/a b.js", 'j');
  const Assets assets{pack};
  // A path may leave out its html ending, escapes are decoded, and the query and fragment are
  // ignored. A missing script is answered with the start page as well, and therefore with the type
  // of a page.
  for (const auto& [path, content, type] : {std::tuple{"", "i", "text/html"},
                                            {"/tray", "i", "text/html"},
                                            {"/_app/immutable/gone.js", "i", "text/html"},
                                            {"/splashscreen", "s", "text/html"},
                                            {"/a%20b.js?v=1#top", "j", "text/javascript"}}) {
    const Asset asset = assets.find(fmt::format("{}{}", page_origin, path));
    EXPECT_EQ(asset.content, content) << path;
    EXPECT_EQ(asset.type, type) << path;
  }
  // Without a start page in the pack there is nothing to fall back on, so the lookup fails.
  EXPECT_EQ(test::error_of([] { Assets{""}.find("/tray"); }), "asset not found: /tray");
  // The host has to match in full: a longer name that begins with localhost, or localhost as a
  // user name before another host, is someone else's page.
  EXPECT_FALSE(is_own_page("desk://localhost.example.org/") || is_own_page("desk://localhost@a/"));
}

TEST(Assets, APagesPolicyComesBeforeAllThatItBinds) {
  // A policy given inside a page does not cover what stands before it, so it goes directly behind
  // the opening head tag, ahead of the script. The tag is found in any case and with attributes.
  EXPECT_EQ(with_policy("<!doctype html><HTML><Head lang=\"en\"><script>", "img-src 'self'"),
            "<!doctype html><HTML><Head lang=\"en\"><meta http-equiv=\"Content-Security-Policy\" "
            "content=\"img-src &apos;self&apos;\"><script>");
  EXPECT_EQ(with_policy("<p>no head</p>", "a"),
            "<meta http-equiv=\"Content-Security-Policy\" content=\"a\"><p>no head</p>");
}

}  // namespace
}  // namespace reva::desktop
