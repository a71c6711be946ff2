/*
 * Tests the web view that holds the page: text passing between page and desk, keyboard and
 * pointer, local media, fonts, links, speech, and recovery when the page's process ends. The tests
 * run scripts in the page through one WindowDesk and make real input through Screen. Where the
 * desk would call a program of the system, a script written by the test takes its place and
 * records the call. A script that waits for outside input stores a promise on the window first,
 * and a later script awaits it.
 */
#include <gmock/gmock.h>

#include "base/crypto.hpp"
#include "base/text.hpp"
#include "support/bus.hpp"
#include "support/desk.hpp"
#include "support/sandbox.hpp"
#include "window/screen.hpp"
#include "window/window_desk.hpp"

namespace reva::test {
namespace {

// Reads up to the first character that is no hexadecimal digit and yields 0 if there is none at
// the start: "e9" gives 233.
std::uint32_t hexadecimal(std::string_view digits) {
  std::uint32_t number = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), number, 16);
  return number;
}

/// Whether the font library's character set, ranges of hexadecimal code points, has `symbol`.
bool holds(std::string_view charset, char32_t symbol) {
  // A range such as "a0-ff" is split into its two ends, and é, which is e9, lies between them. A
  // lone code point has no hyphen and serves as both ends.
  return std::ranges::any_of(text::words(charset), [&](std::string_view range) {
    const auto [first, last] = text::split_once(range, "-").value_or(std::pair{range, range});
    return hexadecimal(first) <= symbol && symbol <= hexadecimal(last);
  });
}

class Page : public testing::Test {
 protected:
  /// Puts an element over the whole page and clicks it with the real pointer.
  void click_on(std::string_view html, int button = 1) {
    ASSERT_TRUE(screen.comes_to_show({"main"}));
    // The listener has to be in place before the click, which comes from outside between two
    // scripts. By the second animation frame the new element has had a frame to be drawn in, so
    // the pointer meets it and not the page before it.
    desk.evaluate(fmt::format(R"js(
      document.body.innerHTML = {};
      document.body.firstChild.style = 'position: fixed; inset: 0; width: 100%; height: 100%';
      window.clicked = new Promise((done) => addEventListener('mousedown', () => done()));
      await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
    )js",
                              json::write(html)));
    const auto frame = screen.frame("main");
    screen.click(frame.x + frame.width / 2, frame.y + frame.height / 2, button);
    // Returns only after the page has received the press, so what follows in a test does not
    // overtake it.
    desk.evaluate("await clicked");
  }

  const Screen screen;
  WindowDesk desk;
};

TEST_F(Page, CallsAndAnswersCarryAnyText) {
  // Quotes, a closing script tag and U+2028, a line break to JavaScript, would each break a
  // carelessly built script. The 2,097,152 letters behind them test the size.
  const std::string awkward = "\"'\\ \n\t</script> \u2028 ü 😀" + std::string(2 << 20, 'x');
  // No command has this name, so the call is refused, and the catch turns the refusal into the
  // script's answer.
  const auto script =
      fmt::format("return desk.invoke({}).catch((text) => text)", json::write(awkward));
  // The refusal quotes the name cut short, with its line break and tab escaped.
  EXPECT_TRUE(desk.evaluate(script) == "Command " + text::quoted(awkward) + " not found");
}

TEST_F(Page, TakesTheKeyboardWithoutAClick) {
  ASSERT_TRUE(eventually([&] { return screen.focused() == "main"; }, std::chrono::minutes{1}));
  // The handler is set before the key is pressed, and the promise keeps the key until the script
  // below asks for it.
  desk.evaluate("window.typed = new Promise((done) => (onkeydown = (event) => done(event.key)))");
  screen.press("j");
  EXPECT_EQ(desk.evaluate("return typed"), "j");
}

TEST_F(Page, LocalMediaPlayAndSeekOnlyInsideTheScope) {
  // Without a sound server the web view plays sound into its stand-in output, which now and then
  // stops the clock for good after a tenth of a second.
  const SoundServer sound_server;
  // The space and the ü make sure that the media address copes with names that need escaping.
  const auto wav = Desk::data_folder() / "audio/one lesson/ü.wav";
  const auto mp4 = Desk::data_folder() / "video/session/take/out/final.mp4";
  for (const auto& [file, source] :
       {std::pair{wav, "sine=r=8000"}, {mp4, "testsrc=s=160x120:r=10"}}) {
    files::make_folders(file.parent_path());
    // ffmpeg generates two minutes of a tone or a test picture and takes the format from the
    // file's ending. The length leaves room for the jump to second 110.
    run_tool("ffmpeg", {"-f", "lavfi", "-i", source, "-t", "120", "-pix_fmt", "yuv420p", "-preset",
                        "ultrafast", file});
    // Played from its start, it could not get this far before the test runs out of patience.
    EXPECT_EQ(desk.evaluate(fmt::format(R"js(
      const media = document.body.appendChild(document.createElement('video'));
      const reached = (seconds) => new Promise((done, fail) => {{
        media.ontimeupdate = () => media.currentTime > seconds && done();
        media.onerror = () => fail(media.error.message);
      }});
      media.src = await desk.invoke('plugin:path|media_url', {{ path: {} }});
      await Promise.all([media.play(), reached(0.2)]);
      media.currentTime = 110;
      await reached(110.2);
      media.remove();
      return Math.round(media.duration);
    )js",
                                        json::write(file.string()))),
              120)
        << file;
  }

  // The path begins in the audio folder but climbs out of it to the database. Asking for its
  // address succeeds; fetching that address is what must be refused, with 403.
  const auto outside =
      desk.call("plugin:path|media_url",
                {{"path", (Desk::data_folder() / "audio/../vellacord.db").string()}});
  EXPECT_EQ(desk.evaluate(fmt::format("return (await fetch({})).status", json::write(outside))),
            403);
}

TEST_F(Page, ThePdfWritersFontsAreStaticCutsThatHoldTheSymbolsOfLessons) {
  // Weights and styles as the font library counts them: 80 regular, 100 medium, 180 semibold.
  const std::tuple<std::string_view, std::string_view, bool> fonts[] = {
      {"inter-regular", "Regular 80", true},
      {"inter-bold", "Bold 200", true},
      {"inter-italic", "Italic 80", true},
      {"inter-bold-italic", "Bold Italic 200", true},
      {"jetbrains-mono-regular", "Regular 80", true},
      {"jetbrains-mono-bold", "Bold 200", true},
      {"fraunces-medium", "100", false},
      {"fraunces-semibold", "180", false}};
  // The second value is compared with the end of the description, so the two fraunces cuts are
  // checked by their weight alone.
  for (const auto& [name, weight, has_symbols] : fonts) {
    const auto file = sandbox() / fmt::format("{}.woff", name);
    // The page's answer travels as JSON, which has no raw bytes, so the font is sent as base64 and
    // written to a file that fc-query can read.
    const Json served = desk.evaluate(fmt::format(R"js(
      const bytes = new Uint8Array(await (await fetch('/fonts/pdf/{}.woff')).arrayBuffer());
      return btoa(Array.from(bytes, (byte) => String.fromCharCode(byte)).join(''));
    )js",
                                                  name));
    files::write_whole(file, crypto::from_base64(served.get<std::string>()).value());
    // Prints something like "False Regular 80|20-7e a0-ff": whether the font is variable, its
    // first style, its weight, and after the bar its characters. The leading "False" is what marks
    // a static cut.
    const auto found =
        run_tool("fc-query", {"--format=%{variable} %{style[0]} %{weight}|%{charset}", file});
    const auto [font, charset] = text::split_once(found, "|").value();
    EXPECT_THAT(font, testing::StartsWith("False")) << name;
    EXPECT_THAT(font, testing::EndsWith(weight)) << name;
    EXPECT_TRUE(holds(charset, U'é')) << name;
    // The headings' face has none of these in any cut.
    if (!has_symbols) continue;
    for (const char32_t symbol : {U'→', U'∑', U'⌘', U'■', U'✓'}) {
      // The plus sign turns the character into a number, which the stream then prints in
      // hexadecimal.
      EXPECT_TRUE(holds(charset, symbol)) << name << " U+" << std::hex << +symbol;
    }
  }
  EXPECT_THAT(
      desk.evaluate("return (await fetch('/fonts/pdf/SOURCES.md')).text()").get<std::string>(),
      testing::HasSubstr("fonts-jetbrains-mono"));
}

TEST_F(Page, LinksLeaveForTheBrowserAndNeverTakeTheWindow) {
  // Stands in for the browser by noting the addresses it is given.
  install_script("xdg-open", "echo $* >> $HOME/opened");
  // Records each request that reaches it; the test ends by asking that there were none.
  const Loopback elsewhere{[](const auto&) { return Loopback::Reply{}; }};

  click_on(fmt::format("<a href='{}/plain'></a>", elsewhere.origin()));
  desk.evaluate(fmt::format("document.body.innerHTML = `<iframe src='{}/framed'></iframe>`",
                            elsewhere.origin()));
  // The pages' policy stops the frame before the window is asked to show it.
  EXPECT_TRUE(eventually([&] { return desk.log().contains("/plain"); }));

  click_on(fmt::format("<a target='_blank' href='{}/apart'></a>", elsewhere.origin()));
  // The file has to hold this address and nothing else, so neither the plain link nor the frame
  // was handed to the browser.
  EXPECT_TRUE(eventually(
      [&] { return files::try_read(home() / "opened") == elsewhere.origin() + "/apart\n"; }));
  EXPECT_EQ(desk.evaluate("return location.protocol"), "desk:");
  EXPECT_THAT(elsewhere.requests(), testing::IsEmpty());
}

TEST_F(Page, TheContextMenuOpensOnlyWhereThereIsTextToEdit) {
  // A menu that opened here would swallow the next click.
  click_on("<div></div>", 3);
  click_on("<textarea></textarea>", 3);
  EXPECT_TRUE(eventually([&] { return screen.menu_is_open(); }));
}

TEST_F(Page, SpeechUsesAVoiceOfTheUtterancesLanguage) {
  // Notes the options together with the text. The text "endless" keeps the script running for ten
  // minutes, so that the utterance can only end by being cancelled.
  install_script("espeak-ng", R"sh(
    [ "$1" != --voices ] || exec /usr/bin/espeak-ng --voices
    text=$(cat)
    echo "$* $text" >> $HOME/spoken
    [ "$text" != endless ] || sleep 600)sh");
  const Json heard = desk.evaluate(R"js(
    const heard = [];
    const say = (text, lang, onstart) => new Promise((done) => {
      const utterance = Object.assign(new SpeechSynthesisUtterance(text), { lang, rate: 0.82 });
      utterance.onstart = () => { heard.push('start'); onstart?.(); };
      utterance.onend = utterance.onerror = (event) => done(heard.push(event.error ?? event.type));
      speechSynthesis.speak(utterance);
    });
    await say('endless', 'it-IT', () => speechSynthesis.cancel());
    await Promise.all([say('Hello', 'xx-XX'), say('-Grüße', 'de-DE')]);
    return heard.join(' ');
  )js");
  // The endless utterance starts and is interrupted. The unknown language fails without a start,
  // and the German one, queued behind it, still starts and ends.
  EXPECT_EQ(heard, "start interrupted synthesis-failed start end");
  // A rate of 0.82 on espeak-ng's usual 175 words a minute is 143.5, which fits the 144 here. The
  // text goes through standard input, so its leading hyphen is not taken for an option.
  EXPECT_THAT(files::read(home() / "spoken"),
              testing::EndsWith("-v gmw/de -s 144 -b 1 --stdin -Grüße\n"));
}

TEST_F(Page, APageWhoseProcessEndsIsLoadedAgainAtOnceAndThenAfterAPause) {
  const auto end_page_processes = [&] {
    // Linux keeps only 15 characters of a process name, hence the clipped one. The group limits
    // the search to this desk's own processes.
    const auto pages =
        run_tool("pgrep", {"--pgroup", std::to_string(desk.pid()), "WebKitWebProces"});
    for (const auto page : text::words(pages)) ::kill(text::parse<pid_t>(page).value(), SIGKILL);
  };
  // Makes sure that a page is up before its process is killed.
  ASSERT_EQ(desk.evaluate("return 1"), 1);
  end_page_processes();
  EXPECT_EQ(desk.evaluate("return 2"), 2);
  EXPECT_THAT(desk.log(), testing::HasSubstr("ended unexpectedly; loading its page again"));
  // A process that cannot start would otherwise be started again many times a second.
  end_page_processes();
  EXPECT_EQ(desk.evaluate("return 3"), 3);
  // The second end follows soon after the first, so the page returns after half a second and not
  // at once.
  EXPECT_THAT(desk.log(), testing::HasSubstr("ended again; loading its page again in 500 ms"));
}

}  // namespace
}  // namespace reva::test
