// A take's commands through the desk, on a take that waits at its script with its plan voiced.
// The desk here has a stand-in Piper but neither a tutor program nor the video tools.

#include <gmock/gmock.h>

#include "audio/discovery.hpp"
#include "support/desk.hpp"
#include "support/voices.hpp"
#include "video/takes.hpp"

namespace reva::video::test {
namespace {

using namespace testing;

// Puts a real desk on top of the take fixture. The constructor's order counts: the data folder is
// chosen first, then the voice and the waiting take are put in place, and the desk starts last so
// that it finds all of them.
class DeskTake : public Takes {
 protected:
  DeskTake() {
    read_cost_notice();
    // The fixture works in the desk's own data folder from here on; the voice on the next lines,
    // and the files the tests read back, have to be where the desk looks.
    data = reva::test::Desk::data_folder();
    reva::test::install_piper();
    reva::test::place_piper_voice(audio::voices_dir(data), narrator.voice);
    waiting("t1");
    desk.emplace();
  }

  /// The "video:changed" events up to the first whose take no longer runs, as "status stage".
  std::vector<std::string> changes_till_stopped() {
    // The event that ends the loop is kept as well, so the list is not empty and its last entry
    // tells where the take stopped.
    std::vector<std::string> seen;
    Json changed;
    do {
      changed = desk->next_event("video:changed");
      seen.push_back(changed["status"].get<std::string>() + " " +
                     changed["stage"].get<std::string>());
    } while (changed["status"] == "running");
    return seen;
  }

  // Optional so that the constructor's body can start it after the preparations; a plain member
  // would start before them. It is also destroyed before the base fixture is.
  std::optional<reva::test::Desk> desk;
};

TEST_F(DeskTake, TheScriptGateEditsALineAndRefusesWhatBelongsToLaterGates) {
  EXPECT_EQ(desk->rejection("edit_script_line",
                            {{"edit", {{"id", "t1"}, {"line_id", "l42"}, {"spoken", "Words."}}}}),
            "That line isn't in the script.");
  const std::string words = "A hit comes from memory, so the origin never sees it.";
  // The reply still says voiced, although a line's words have just changed, so the edit doesn't
  // leave the script without its voice.
  const Json edited = desk->call("edit_script_line",
                                 {{"edit", {{"id", "t1"}, {"line_id", "l3"}, {"spoken", words}}}});
  EXPECT_EQ(edited["status"], "awaiting");
  EXPECT_EQ(edited["stage"], "script");
  EXPECT_EQ(edited["voiced"], true);
  // Read back from the take's own files, so the edit is known to be stored and not just repeated
  // in the reply.
  EXPECT_EQ(files(row("t1")).plan()->script.lines[2].spoken, words);
  EXPECT_EQ(desk->next_event("video:changed"), Json({{"id", "t1"},
                                                     {"video_id", "video-1"},
                                                     {"session_id", session},
                                                     {"status", "awaiting"},
                                                     {"stage", "script"}}));

  // A command, its arguments and the exact refusal expected while the take waits at its script.
  struct Case {
    std::string_view command;
    Json args;
    std::string_view refusal;
  };
  // The first command does belong to this gate and is refused for its line instead: l2 alone is
  // not one of the ranked cuts. The others need a later gate or a stopped take.
  const Case cases[] = {
      {"apply_script_cut",
       {{"id", "t1"}, {"lineIds", {"l2"}}},
       "That isn't one of the script's ranked cuts. Look at the script again."},
      {"set_frame_words",
       {{"request", {{"id", "t1"}, {"line_id", "l2"}, {"on_screen", "Hits"}}}},
       "This take isn't waiting at its sketch board or its preview, so its frames can't be "
       "changed now."},
      {"set_frame_template",
       {{"request", {{"id", "t1"}, {"frame_id", "f1"}, {"template", "card"}}}},
       "This take isn't waiting at its sketch board or its preview, so its frames can't be "
       "changed now."},
      {"render_final_video",
       {{"id", "t1"}},
       "This take isn't waiting at its preview, so its final video can't be rendered now."},
      {"resume_video", {{"request", {{"id", "t1"}}}}, "This take has nothing to resume."},
  };
  for (const auto& [command, args, refusal] : cases) {
    EXPECT_EQ(desk->rejection(command, args), refusal) << command;
  }
  // After all these refusals the take stands where it stood.
  EXPECT_EQ(column("t1", "status || ' ' || stage"), "awaiting script");
}

// Past the words the take sketches its frames, which needs the video tools, so it waits there. A
// resumption needs the tutor program, which isn't here either; a new take or a new video needs
// both, and its brief says so.
TEST_F(DeskTake, AnApprovedTakeSketchesAndStopsWhereTheToolsAreMissing) {
  // The reply says running because the sketching goes on after it; the missing tools show only in
  // the later events.
  const Json approved = desk->call("approve_script", {{"id", "t1"}, {"openingConfirmed", true}});
  EXPECT_EQ(approved["status"], "running");

  const Json progress = desk->next_event("video:progress");
  EXPECT_EQ(progress["id"], "t1");
  EXPECT_EQ(progress["video_id"], "video-1");
  EXPECT_EQ(progress["take_no"], 1);
  EXPECT_EQ(progress["stage"], "sketch");
  EXPECT_EQ(progress["message"], "Sketching the frames on this machine.");
  EXPECT_EQ(progress["done"], 0);
  // The total is the plan's number of frames, announced before the first one is done.
  EXPECT_EQ(progress["total"], plan().storyboard.frames.size());
  EXPECT_EQ(json::at(progress, "/meter/cap_usd"), 5.0);

  // Only the last entry is compared, so it doesn't matter how many running events came before it.
  EXPECT_EQ(changes_till_stopped().back(), "awaiting sketch") << "it waits for the tools";
  EXPECT_THAT(desk->call("get_video_job", {{"id", "t1"}})["stop_detail"].get<std::string>(),
              StartsWith("The video tools aren't ready: "));

  // The cost notice is confirmed in both requests below, so the refusals are about the missing
  // programs and not about consent.
  const Json confirmed = {{"kind", "button"}, {"ticked", true}};
  const Json again = {{"id", "t1"}, {"reason", "again"}, {"confirmed", confirmed}};
  const Json start = {
      {"session_id", session}, {"choices", {{"tier", "template"}}}, {"confirmed", confirmed}};
  // Both commands are refused with the same two reasons in one message, the tutor program first.
  // Only its start is compared, as the rest says which tools are missing.
  for (const auto& [command, request] :
       {std::pair{"new_video_take", again}, std::pair{"start_video", start}}) {
    EXPECT_THAT(desk->rejection(command, {{"request", request}}),
                StartsWith("Claude Code is not installed. The video tools aren't ready: "))
        << command;
  }
  // An exact comparison this time: the video tools are missing here too, but a resumption doesn't
  // mention them.
  EXPECT_EQ(desk->rejection("resume_video", {{"request", Json{{"id", "t1"}}}}),
            "Claude Code is not installed.");
}

}  // namespace
}  // namespace reva::video::test
