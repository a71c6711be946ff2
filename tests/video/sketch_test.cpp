// The sketch's rules: the learner's changes over the plan, the captions' rows, the check's
// moments, the diagrams' variants and whether they read.
#include <gmock/gmock.h>

#include "base/files.hpp"
#include "base/text.hpp"
#include "support/sandbox.hpp"
#include "video/fixture.hpp"
#include "video/frames/diagrams.hpp"
#include "video/frames/root.hpp"
#include "video/frames/sketch_check.hpp"

namespace reva::video::frames {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

std::vector<std::string> split_words(std::string_view spoken) {
  std::vector<std::string> out;
  for (const auto word : text::words(spoken)) out.emplace_back(word);
  return out;
}

TEST(Captions, BreakIntoBalancedRowsAfterPunctuationAndNotAfterShortWords) {
  EXPECT_THAT(
      caption_lines(
          split_words(
              "A cache keeps the answers it has already worked out, so the next request is fast."),
          2),
      ElementsAre("A cache keeps the answers it has already",
                  "worked out, so the next request is fast."));
  EXPECT_THAT(
      caption_lines(
          split_words(
              "When the cache is full, the oldest entry goes first, and the new answer takes its "
              "place in the table right away."),
          2),
      ElementsAre("When the cache is full, the oldest entry goes first,",
                  "and the new answer takes its place in the table right away."));
  EXPECT_THAT(caption_lines({"one", "two"}, 2), ElementsAre("one", "two"));
}

TEST(Captions, LayTheNarrationAndOneCaptionPerVoicedLine) {
  script::VideoScript script;
  script.lines = {{.id = "L1", .spoken = "One <two> & three"},
                  {.id = "L2", .spoken = "  "},
                  {.id = "L3", .spoken = "Four"}};
  const std::vector<FrameTime> times{
      {.id = "A",
       .start = 0,
       .duration = 9.4,
       .lines = {{"L1", 0, 0.95, 3.95}, {"L2", 3.95, 4.9, 9.4}}},
      {.id = "B", .start = 9.4, .duration = 3.2, .lines = {{"L3", 9.4, 10.35, 12.6}}}};
  const auto text = layers(script, times, 12.6);
  EXPECT_THAT(text, HasSubstr(R"(data-duration="12.6" data-track-index="2")"));
  EXPECT_THAT(
      text,
      HasSubstr(
          R"(<div id="cap-01" class="clip caption-line vf-cap-m" data-start="0.95" data-duration="3")"));
  EXPECT_THAT(text, HasSubstr("<span>One &lt;two&gt; &amp; three</span>"));
  EXPECT_THAT(text, testing::Not(HasSubstr("cap-02")));
  EXPECT_THAT(text, HasSubstr(R"(id="cap-03")"));
  EXPECT_FALSE(text.ends_with('\n'));
}

TEST(CheckOptions, LookAtEachFramesMiddleAndLateMoment) {
  EXPECT_THAT(check_options({{.id = "A", .start = 0, .duration = 10}}),
              ElementsAre("--at=5,9.9",
                          "--caption-zone=x0=0;y0=0.83;x1=1;y1=1;severity=error;seek=0.5,0.99"));
  EXPECT_THAT(check_options({}),
              ElementsAre("--at=", "--caption-zone=x0=0;y0=0.83;x1=1;y1=1;severity=error;seek="));
  const std::vector<hyperframes::Finding> findings{{.severity = "error", .time = 2.0},
                                                   {.severity = "error", .time = 4.0}};
  EXPECT_EQ(errors_in(findings, {.id = "B", .start = 2, .duration = 2}), 1u);
}

TEST(Diagrams, TurnTopDownFlowchartsOnly) {
  EXPECT_EQ(swapped("graph TD;\n  A-->B"), "graph LR;\n  A-->B");
  EXPECT_EQ(swapped("---\ntitle: x\n---\n%% note\n  flowchart BT\nA-->B"),
            "---\ntitle: x\n---\n%% note\n  flowchart RL\nA-->B");
  for (const auto* none : {"flowchart LR\nA-->B", "sequenceDiagram\nA->>B: hi", "graph"}) {
    EXPECT_EQ(swapped(none), std::nullopt) << none;
  }
  EXPECT_NEAR(plate_scale(2000, 500, false), 0.802, 0.001);
  EXPECT_NEAR(plate_scale(2200, 400, true), 0.729, 0.001);
  EXPECT_NEAR(plate_scale(1800, 700, true), 0.58, 0.01);
}

TEST(Diagrams, TooLargeToReadBecomeFindingsAndNotes) {
  const auto project = reva::test::sandbox() / "project";
  files::make_folders(project / "diagrams");
  files::write_whole(project / "diagrams/plates.json",
                     R"({"f5":{"ok":true,"width":1800,"height":700,"error":null,"swapped":true}})");
  files::write_whole(project / "diagrams/f5.svg", "<svg/>");
  const auto plan = test::plan();
  std::vector<FrameTime> times;
  for (const auto& frame : plan.storyboard.frames)
    times.push_back({.id = frame.id, .start = 0, .duration = 2});
  const auto found = unreadable(project, plan, times);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].message,
            "The diagram is too large to read on its plate, even drawn left to right: its labels "
            "would be about 12 px, "
            "under the 18 px a video needs");
  EXPECT_EQ(found[0].selector, "#f5");
  EXPECT_THAT(*plate_note(project, "f5", true, true), HasSubstr("no on-screen words"));
  EXPECT_EQ(plates(project).at("f5").svg, "<svg/>");
  const auto merged = with_unreadable({.ok = true, .warnings = 2}, found);
  EXPECT_FALSE(merged.ok);
  EXPECT_EQ(merged.errors, 1u);
  files::write_whole(project / "diagrams/plates.json", R"({"f5":{"ok":false}})");
  EXPECT_EQ(*plate_note(project, "f5", true, true),
            "The diagram couldn't be drawn (mermaid refused it), so its source shows instead.");
}

TEST(Changes, AreLaidOverThePlanWithoutTouchingIt) {
  const auto plan = test::plan();
  Changes changes{.templates = {{"f3", script::Template::List}, {"nope", script::Template::Code}},
                  .words = {{"l3", "Changed"}}};
  const auto laid = effective(plan, changes);
  EXPECT_EQ(laid.storyboard.frames[2].template_, script::Template::List);
  EXPECT_EQ(laid.script.lines[2].visual.kind, script::VisualKind::List);
  EXPECT_EQ(laid.script.lines[2].visual.ref, "callout:1");
  EXPECT_EQ(laid.script.lines[2].on_screen, "Changed");
  EXPECT_EQ(plan.script.lines[2].on_screen, "Hits skip the origin");
  EXPECT_EQ(
      effective(plan, {.templates = {{"f3", script::Template::Title}}}).script.lines[2].visual.ref,
      std::nullopt);
  EXPECT_EQ(with_template(plan, {}, 2, script::Template::Card).storyboard.frames[2].template_,
            script::Template::Card);
  EXPECT_EQ(template_refuses(plan, 2, script::Template::Chapter),
            "A chapter frame shows its chapter alone, so its lines show no words.");
  EXPECT_EQ(template_refuses(plan, 1, script::Template::Chapter), std::nullopt);
  auto long_words = plan;
  long_words.script.lines[0].on_screen = "one two three four five six";
  EXPECT_EQ(template_refuses(long_words, 0, script::Template::Title),
            "A title frame's label is at most five words.");
}

}  // namespace
}  // namespace reva::video::frames
