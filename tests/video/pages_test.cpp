/*
 * Tests the pages made from a plan and the kit of templates on disk that they are filled from. The
 * page tests load the templates from a kit written into the sandbox, then look for pieces of
 * markup in the frame pages and in the root page that places them in time. The kit tests follow
 * one folder through its life: written at the first request, reused while whole, written again
 * when damaged, and cleared away when it belongs to another build and nobody holds it. Locks on
 * folders, taken with flock, decide who may write and what may be cleared, so several tests take
 * such locks themselves to act as another program.
 */
#include "video/frames/pages.hpp"

#include <chrono>
#include <functional>
#include <map>
#include <thread>
#include <variant>
#include <vector>

#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/file.h>

#include "base/descriptor.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "support/sandbox.hpp"
#include "video/fixture.hpp"

namespace reva::video::frames {
namespace {

using testing::HasSubstr;
using testing::Not;

// Gives each line of the script a clip of 3 seconds, so the frame times in these tests follow from
// the plan alone and no voice has to run.
voice::Manifest voiced(const script::Plan& plan) {
  voice::Manifest manifest;
  for (const auto& line : plan.script.lines)
    manifest.clips.push_back({.line_id = line.id, .seconds = 3.0});
  return manifest;
}

// The order of the members matters, as they are initialised from top to bottom: the times are
// worked out from the plan, and the context is built from the plan, the lesson and the times.
struct Pages : testing::Test {
  script::Plan plan = test::plan();
  lesson::LessonSource lesson = test::lesson();
  std::vector<FrameTime> times = timing(plan, voiced(plan));
  FrameContext context{plan, lesson, times};
  Templates templates = Templates::load(Kit::required(reva::test::sandbox()).dir);
};

TEST_F(Pages, FillsEveryTemplateOfTheKitFromAPlanThatUsesThemAll) {
  for (std::size_t i = 0; i < plan.storyboard.frames.size(); ++i) {
    const auto page = frame_html(templates, context, i, {});
    EXPECT_THAT(page, HasSubstr("data-composition-id=\"" + plan.storyboard.frames[i].id + "\""));
    // An opening mark left in the page would mean a slot that was not filled.
    EXPECT_THAT(page, Not(HasSubstr("{{")));
  }
  EXPECT_THAT(frame_html(templates, context, 0, {}), HasSubstr("vf-page-title vf-still"));
  EXPECT_THAT(frame_html(templates, context, 1, {}),
              HasSubstr("class=\"vf-frame vf-page-chapter\""));
}

TEST_F(Pages, ShowsEachTemplatesContent) {
  const auto title = frame_html(templates, context, 0, {});
  EXPECT_THAT(title,
              HasSubstr(R"(<span id="f1-l1" class="vf-hook vf-in vf-cue" style="--at: 0.95s">)"));
  EXPECT_THAT(title, HasSubstr(R"(<i class="vf-now"></i><i></i>)"));
  EXPECT_THAT(title, HasSubstr("--seg: 28px; --gap: 6px"));
  EXPECT_THAT(frame_html(templates, context, 1, {}), HasSubstr("Chapter 2 of 3"));
  const auto card = frame_html(templates, context, 2, {});
  EXPECT_THAT(card, HasSubstr("vf-ink-amber"));
  EXPECT_THAT(card, HasSubstr("<span>Key idea</span>"));
  EXPECT_THAT(frame_html(templates, context, 3, {}),
              HasSubstr("HTTP caching · developer.example.org"));
  const auto diagram = frame_html(templates, context, 4, {});
  EXPECT_THAT(diagram, HasSubstr("<pre>graph LR; Client--&gt;Cache</pre>"));
  EXPECT_THAT(diagram, HasSubstr("vf-side"));
  // The drawing is found by the frame's id, f5 for index 4. With it the page shows the SVG in
  // place of the escaped source, drops both xmlns attributes and adds a style, since the id m is
  // plain. The layout class changes from vf-side to vf-wide.
  const auto drawn = frame_html(
      templates, context, 4,
      {{"f5",
        {R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:x="y" id="m"><g/></svg>)", 1800, 300}}});
  EXPECT_THAT(drawn, HasSubstr(R"(<svg id="m"><g/><style>)"));
  EXPECT_THAT(drawn, HasSubstr("vf-wide"));
  const auto code = frame_html(templates, context, 5, {});
  EXPECT_THAT(code, HasSubstr(R"(<span class="vf-ln">1</span><code>def get(key):</code>)"));
  EXPECT_THAT(code, HasSubstr("vf-solo"));
  const auto list = frame_html(templates, context, 6, {});
  EXPECT_THAT(list, HasSubstr("Key takeaways"));
  EXPECT_THAT(list, HasSubstr(R"(<span class="vf-num">02</span><p>Misses cost</p>)"));
}

TEST_F(Pages, PlacesEveryFrameOnTheRootsTimeLine) {
  const auto root = index_html(templates, context, "  <audio id=\"narration\"></audio>");
  // The first frame lasts from 0 to 4 seconds, so the second starts at 4. With no frame times at
  // all the root is still written, with a length of 0.
  EXPECT_THAT(
      root,
      HasSubstr(
          R"(<div id="f2-slot" class="clip" data-composition-id="f2" data-composition-src="frames/f2.html" data-start="4" data-duration="4")"));
  EXPECT_THAT(root, HasSubstr(R"(data-duration="32")"));
  EXPECT_THAT(root, HasSubstr("<audio id=\"narration\">"));
  const std::vector<FrameTime> none;
  EXPECT_THAT(index_html(templates, {plan, lesson, none}, ""), HasSubstr(R"(data-duration="0")"));
}

TEST_F(Pages, RefusesAFrameBeyondTheStoryboardOrWithoutATime) {
  // The storyboard has seven frames, 0 to 6, so 7 is the first index beyond it.
  EXPECT_THROW(frame_html(templates, context, 7, {}), Refusal);
  const std::vector<FrameTime> none;
  EXPECT_THROW(frame_html(templates, {plan, lesson, none}, 0, {}), Refusal);
}

/// Each file below the folder by its path there, with its content.
std::map<std::string, std::string> contents(const fs::path& folder) {
  std::map<std::string, std::string> found;
  for (const auto& file : reva::test::files_under(folder)) {
    found[file.lexically_relative(folder).string()] = files::read(file);
  }
  return found;
}

TEST(Kit, IsWrittenOutOnceForItsBuildAndFoundOnlyWhenWhole) {
  const auto data = reva::test::sandbox() / "data";
  const auto kits = data / "video-templates";
  // Another build's kit, and what a kill left of a write.
  for (const auto* left : {"0123456789abcdef", "fedcba9876543210.0badcafe.part"}) {
    files::make_folders(kits / left);
    files::write_whole(kits / left / "frame.css", "");
  }
  files::write_whole(kits / "notes.txt", "mine");

  const auto kit = Kit::required(data);
  EXPECT_EQ(kit.dir.parent_path(), kits);
  EXPECT_EQ(contents(kit.dir), contents(reva::test::build_folder() / "resources/video-templates"));
  EXPECT_THAT(files::names_in(kits), testing::ElementsAre(kit.dir.filename(), "notes.txt"));

  // An extra file doesn't make a kit less than whole. It serves as a marker here: it survives when
  // the kit is reused and is gone once the kit is written anew.
  files::write_whole(kit.dir / "seen", "");
  EXPECT_EQ(Kit::required(data).dir, kit.dir);
  EXPECT_TRUE(fs::exists(kit.dir / "seen")) << "a whole kit is used as it is";

  fs::remove(kit.dir / "code.html");
  try {
    Templates::load(kit.dir);
    ADD_FAILURE();
  } catch (const Refusal& refused) {
    EXPECT_THAT(refused.what(), HasSubstr("template code.html can't be read (No such file"));
  }
  const auto font = kit.fonts / "jetbrains-mono-latin-ext-wght-normal.woff2";
  // A folder under the font's name still exists as a path, so the kit can be found broken only by
  // looking at what kind of entry it is. The kit is written again at the same path, even though
  // the test still holds its own Kit.
  fs::remove(font);
  fs::create_directory(font);
  EXPECT_FALSE(Kit::locate(kit.dir));
  EXPECT_EQ(Kit::required(data).dir, kit.dir);
  EXPECT_TRUE(fs::is_regular_file(font)) << "a kit no longer whole is written anew";
  EXPECT_FALSE(fs::exists(kit.dir / "seen"));

  const auto blocked = reva::test::sandbox() / "blocked";
  files::make_folders(blocked);
  // A plain file where the folder of kits belongs makes writing impossible, and the failure is
  // told in words.
  files::write_whole(blocked / "video-templates", "");
  EXPECT_THAT(reva::test::error_of([&] { Kit::required(blocked); }),
              testing::StartsWith("Vellacord's video templates couldn't be written to "));
}

// As a power cut, a full disk or another program would leave it: each is written again whole at the
// next reading, and what the links led to is left as the learner had it.
TEST(Kit, AKitThatIsNotAsItsBuildCarriesItIsWrittenAgainWhole) {
  const auto data = reva::test::sandbox() / "data";
  const auto learners = reva::test::sandbox() / "learners";
  const auto built = contents(reva::test::build_folder() / "resources/video-templates");
  // Changes the first byte and keeps the length, so a check of sizes alone would miss it. The file
  // must not be empty, since its first byte is read.
  const auto same_size_other = [](const fs::path& file) {
    auto bytes = files::read(file);
    bytes.front() = bytes.front() == 'x' ? 'y' : 'x';
    files::write_whole(file, bytes);
  };
  // Moves a file or folder out of the kit and leaves a link to it under the old name. The content
  // read through the link is the same as before, so the link itself is what makes the kit not
  // whole. The copy has to come first, because the original is then removed to free its name.
  const auto linked = [&](const fs::path& file) {
    files::make_folders(learners);
    fs::copy(file, learners / file.filename(), fs::copy_options::recursive);
    fs::remove_all(file);
    fs::create_symlink(learners / file.filename(), file);
  };
  const std::pair<std::string_view, std::function<void(const Kit&)>> damages[] = {
      {"a page removed", [](const Kit& kit) { fs::remove(kit.dir / "title.html"); }},
      {"a script emptied",
       [](const Kit& kit) { files::write_whole(kit.dir / "diagrams.mjs", ""); }},
      {"a script replaced", [&](const Kit& kit) { same_size_other(kit.dir / "diagrams.mjs"); }},
      {"a font cut short",
       [](const Kit& kit) { fs::resize_file(kit.fonts / "inter-latin-wght-normal.woff2", 100); }},
      {"a file made a link", [&](const Kit& kit) { linked(kit.dir / "frame.css"); }},
      {"a folder made a link", [&](const Kit& kit) { linked(kit.dir / "vendor"); }},
  };
  for (const auto& [damage, done] : damages) {
    // Each round starts from a whole kit, because the round before ended with the kit written
    // again.
    const auto kit = Kit::required(data);
    done(kit);
    EXPECT_FALSE(Kit::locate(kit.dir)) << damage;
    EXPECT_EQ(Kit::required(data).dir, kit.dir) << damage;
    // Compared inside EXPECT_TRUE, so a failure prints the name of the damage and not the content
    // of the whole kit.
    EXPECT_TRUE(contents(kit.dir) == built) << damage;
    for (const auto& file : reva::test::files_under(kit.dir))
      EXPECT_FALSE(fs::is_symlink(file)) << damage << ": " << file;
    EXPECT_NO_THROW(Templates::load(kit.dir)) << damage;
  }
  // Writing the kit again removed the links and not what they led to: both copies are still there,
  // and the style sheet has its bytes.
  EXPECT_THAT(files::names_in(learners), testing::ElementsAre("frame.css", "vendor"));
  EXPECT_EQ(files::read(learners / "frame.css"), built.at("frame.css"));
}

// A brief and a take may ask for it at the same moment, the first time.
TEST(Kit, ReadersAtOnceAllFindTheOneKitWritten) {
  const auto data = reva::test::sandbox() / "data";
  // The vector has its full size before the threads start and each thread writes its own element,
  // so no lock is needed. The inner block joins the threads before the results are read.
  std::vector<std::variant<Kit, std::string>> found(4);
  {
    std::vector<std::jthread> readers;
    for (auto& each : found) readers.emplace_back([&] { each = Kit::own(data); });
  }
  for (const auto& each : found) {
    ASSERT_TRUE(std::holds_alternative<Kit>(each)) << std::get<std::string>(each);
    EXPECT_TRUE(Kit::locate(std::get<Kit>(each).dir));
  }
  // One entry means that no second kit and no half-written folder was left behind.
  EXPECT_EQ(files::names_in(data / "video-templates").size(), 1);
}

/// The folder at `path`, locked `how` as another program, or a reader of another build, holds it.
Descriptor held(const fs::path& path, int how) {
  // A flock lock belongs to the open file and not to the process, so this separate opening
  // conflicts with the desk's own as another program's would. LOCK_NB makes a lock that can't be
  // had fail at once, where the test would otherwise hang. The lock lasts until the returned
  // descriptor is closed.
  Descriptor folder{::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  EXPECT_TRUE(folder) << path;
  EXPECT_EQ(::flock(folder.get(), how | LOCK_NB), 0) << path;
  return folder;
}

// Asks for an exclusive lock, which any other holder, shared or exclusive, makes fail. A lock
// gained by asking goes when the descriptor closes on return. The folder must exist, since a
// failed opening would read as held.
bool is_held(const fs::path& folder) {
  const Descriptor opened{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  return ::flock(opened.get(), LOCK_EX | LOCK_NB) != 0;
}

// Another program that holds the folder of kits holds back only what would write there: the desk
// waits for it as long as its patience and its stop allow, and says what it waited for.
TEST(Kit, AFolderHeldElsewhereIsWaitedForNoLongerThanItsLimitOrTheStop) {
  const auto data = reva::test::sandbox() / "data";
  const auto kits = data / "video-templates";
  files::make_folders(kits);
  auto other = held(kits, LOCK_EX);

  const auto began = std::chrono::steady_clock::now();
  // The patience of 300 milliseconds is told as 1 second, so the words round up to whole seconds.
  const auto words = Kit::own(data, {}, std::chrono::milliseconds{300});
  EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds{300});
  ASSERT_TRUE(std::holds_alternative<std::string>(words));
  EXPECT_THAT(std::get<std::string>(words),
              testing::MatchesRegex("Vellacord waited 1 second for the folder of its video "
                                    "templates \\(.*video-templates\\), which another program "
                                    "holds\\. Try again .*"));

  std::stop_source quit;
  // Declared after the stop source it uses, so the thread is joined before the source is
  // destroyed. The stop comes after 200 milliseconds and ends the wait by throwing Stopped, where
  // running out of patience returns words.
  const std::jthread quitting{[&] {
    std::this_thread::sleep_for(std::chrono::milliseconds{200});
    quit.request_stop();
  }};
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_THROW(Kit::own(data, quit.get_token()), Stopped);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds{5});
  EXPECT_TRUE(files::names_in(kits).empty()) << "nothing is written while another holds it";

  // The lock is let go so that a kit can be written, then taken again to show that reading a whole
  // kit doesn't wait for it.
  other.close();
  const auto kit = Kit::required(data);
  other = held(kits, LOCK_EX);
  const auto again = Kit::own(data, {}, std::chrono::milliseconds{300});
  ASSERT_TRUE(std::holds_alternative<Kit>(again)) << "a whole kit is read whoever holds the folder";
  EXPECT_EQ(std::get<Kit>(again).dir, kit.dir);
}

// The desk writes into no folder that a link leads it to, nor clears one; a data folder reached
// through a link is still the learner's.
TEST(Kit, AFolderOfKitsMadeALinkIsRefusedAndWhatItLeadsToLeftAlone) {
  const auto elsewhere = reva::test::sandbox() / "elsewhere";
  // Named like another build's kit, so a clean-up that followed the link would take it.
  files::make_folders(elsewhere / "0123456789abcdef");
  files::write_whole(elsewhere / "0123456789abcdef" / "frame.css", "kept");
  const auto data = reva::test::sandbox() / "data";
  files::make_folders(data);
  fs::create_directory_symlink(elsewhere, data / "video-templates");

  EXPECT_THAT(reva::test::error_of([&] { Kit::required(data); }),
              testing::AllOf(testing::StartsWith("Vellacord's video templates couldn't be written "
                                                 "to "),
                             HasSubstr("it is a link to another folder")));
  EXPECT_THAT(files::names_in(elsewhere), testing::ElementsAre("0123456789abcdef"));
  EXPECT_EQ(files::read(elsewhere / "0123456789abcdef" / "frame.css"), "kept");

  const auto real = reva::test::sandbox() / "real";
  files::make_folders(real);
  const auto through = reva::test::sandbox() / "through";
  // Here the link is the data folder itself, one level above the folder of kits, and that is
  // allowed.
  fs::create_directory_symlink(real, through);
  EXPECT_TRUE(Kit::locate(Kit::required(through).dir));
  EXPECT_TRUE(fs::is_directory(real / "video-templates"));
}

// A render of another build reads its kit while this build writes its own: the kit it holds stays,
// and goes at a later clean-up once nothing reads it.
TEST(Kit, TheCleanUpLeavesAKitThatAReaderHoldsAndTakesItOnceLetGo) {
  const auto data = reva::test::sandbox() / "data";
  const auto kits = data / "video-templates";
  const auto older = kits / "0123456789abcdef";
  files::make_folders(older);
  files::write_whole(older / "frame.css", "read by a render");
  // The shared lock is on the kit's own folder and not on the folder of kits, so this build can
  // still write beside it.
  auto render = held(older, LOCK_SH);

  fs::path own;
  {
    const auto kit = Kit::required(data);
    own = kit.dir;
    EXPECT_THAT(files::names_in(kits),
                testing::UnorderedElementsAre(own.filename(), older.filename()));
    EXPECT_EQ(files::read(older / "frame.css"), "read by a render");
    // The copy shares the hold on the folder, which ends when both go at the close of this block.
    const auto copy = kit;
    EXPECT_TRUE(is_held(own)) << "a kit given out is seen in use";
  }
  EXPECT_FALSE(is_held(own)) << "and let go with its last copy";

  render.close();
  // Without this page the kit isn't whole, so the next call writes it again, and the older kit,
  // which nobody holds now, goes with that write.
  fs::remove(own / "title.html");
  EXPECT_EQ(Kit::required(data).dir, own);
  EXPECT_THAT(files::names_in(kits), testing::ElementsAre(own.filename()));
}

}  // namespace
}  // namespace reva::video::frames
