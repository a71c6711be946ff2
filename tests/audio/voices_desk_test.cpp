// The Voices tab's commands, through the desk.

#include <gmock/gmock.h>

#include "audio/discovery.hpp"
#include "base/files.hpp"
#include "support/desk.hpp"
#include "support/sandbox.hpp"
#include "support/voices.hpp"

namespace reva::test {
namespace {

using testing::IsEmpty;

/// The ids of the voices that the status counts as downloaded.
std::vector<std::string> installed(const Json& status) {
  std::vector<std::string> ids;
  for (const auto& voice : status["voices"]) {
    if (voice["installed"].get<bool>()) ids.push_back(voice["id"].get<std::string>());
  }
  return ids;
}

TEST(VoicesDesk, ADownloadedPiperVoiceIsListedHeardAndRemoved) {
  install_piper();
  place_piper_voice(audio::voices_dir(Desk::data_folder()), "en_US-amy-medium");
  Desk desk;

  const Json status = desk.call("get_audio_status");
  EXPECT_THAT(installed(status), testing::ElementsAre("en_US-amy-medium"));
  std::vector<Json> ready;
  for (const auto& engine : status["engines"]) {
    if (engine["ready"].get<bool>()) ready.push_back(engine["id"]);
  }
  EXPECT_THAT(ready, testing::Contains(Json("piper"))) << json::write(status["engines"]);

  const Json args{{"engine", "piper"}, {"voice", "en_US-amy-medium"}};
  const auto preview = desk.call("preview_voice", args).get<std::string>();
  EXPECT_GT(fs::file_size(preview), 44u) << "a WAV with more than its header";
  EXPECT_EQ(desk.call("preview_voice", args), preview) << "a second hearing reuses the first";

  desk.call("remove_voice", {{"voice", "en_US-amy-medium"}});
  EXPECT_THAT(installed(desk.call("get_audio_status")), IsEmpty());
  EXPECT_FALSE(audio::piper_voice_path(Desk::data_folder(), "en_US-amy-medium"));
}

// Nothing is reachable from the tests, so a download fails; it says where in its steps, and the
// execution log keeps the attempt as a run of its own.
TEST(VoicesDesk, AVoiceThatCannotBeDownloadedSaysWhyAndIsLogged) {
  Desk desk;
  const Json steps = desk.call("install_voice", {{"voice", "en_US-amy-medium"}});
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.back()["ok"], false) << json::write(steps);
  EXPECT_THAT(installed(desk.call("get_audio_status")), IsEmpty());

  Json runs;
  // The log is written behind the desk's back, a moment later.
  ASSERT_TRUE(eventually([&] { return !(runs = desk.call("list_execution_runs")).empty(); }));
  ASSERT_EQ(runs.size(), 1u) << json::write(runs);
  EXPECT_EQ(runs[0]["activity"], "voices");
  const Json lines = desk.call("get_execution_log", {{"runId", runs[0]["run_id"]}});
  EXPECT_GE(lines.size(), runs[0]["lines"].get<std::size_t>()) << "lines only ever arrive";
  ASSERT_FALSE(lines.empty());
  for (const auto& line : lines) EXPECT_EQ(line["run_id"], runs[0]["run_id"]);
  EXPECT_EQ(desk.call("get_execution_log", {{"runId", "voices:nobody"}}), Json::array());
}

// What the tab can't ask for is refused before anything is downloaded, deleted or made, and a
// refusal quotes what it was given short and without its control characters.
TEST(VoicesDesk, WhatCannotBeInstalledOrRemovedIsRefusedWithItsReason) {
  struct Case {
    std::string_view command;
    Json args;
    std::string refusal;
  };
  const std::string long_voice = std::string(300, 'a') + "\x1b";
  const Case cases[] = {
      {"install_audio_engine", {{"engine", "system"}}, "The system voice needs nothing installed."},
      {"install_audio_engine", {{"engine", "espeak"}}, "unknown engine espeak"},
      {"install_voice",
       {{"voice", "af_heart"}},
       "Only Piper voices are downloaded one at a time; the others come with their model."},
      {"install_voice", {{"voice", "en_US-nobody-low"}}, "unknown voice en_US-nobody-low"},
      {"remove_audio_engine", {{"engine", "system"}}, "nothing to remove for that engine"},
      {"preview_voice",
       {{"engine", "piper"}, {"voice", "../../home"}},
       "There is no voice ../../home of piper to hear."},
      {"preview_voice",
       {{"engine", "piper"}, {"voice", long_voice}},
       "There is no voice " + std::string(200, 'a') + "… of piper to hear."},
      {"preview_voice",
       {{"engine", "piper"}, {"voice", "left\x1b[31mbehind"}},
       "There is no voice left\\u001b[31mbehind of piper to hear."},
      {"preview_voice",
       {{"engine", "kokoro"}, {"voice", "en_US-amy-medium"}},
       "There is no voice en_US-amy-medium of kokoro to hear."},
      {"preview_voice",
       {{"engine", "system"}, {"voice", "Samantha"}},
       "the system voice is read by the interface, not rendered"},
      {"preview_voice",
       {{"engine", "no-such-engine"}, {"voice", "left\x1b[31mbehind"}},
       "unknown engine no-such-engine"},
      {"preview_voice",
       {{"engine", "line\nbreak\x1b[31m"}, {"voice", "v"}},
       "unknown engine line\\u000abreak\\u001b[31m"},
  };
  Desk desk;
  for (const auto& [command, args, refusal] : cases) {
    EXPECT_EQ(desk.rejection(command, args), refusal) << command << ' ' << json::write(args);
  }
  EXPECT_FALSE(files::exists(Desk::data_folder() / "audio/preview"));
}

TEST(VoicesDesk, RemovingAnEngineDeletesItsEnvironmentAndNothingElse) {
  const fs::path data = Desk::data_folder();
  files::make_folders(data / "piper-venv/bin");
  files::make_folders(data / "kokoro-venv/bin");
  Desk desk;
  desk.call("remove_audio_engine", {{"engine", "piper"}});
  EXPECT_FALSE(files::exists(data / "piper-venv"));
  EXPECT_TRUE(files::exists(data / "kokoro-venv/bin"));
}

TEST(VoicesDesk, AnEngineThatVoicesSomethingIsRemovedOnlyOnceThatIsDone) {
  install_piper();
  place_piper_voice(audio::voices_dir(Desk::data_folder()), "en_US-amy-medium");
  const fs::path data = Desk::data_folder();
  files::make_folders(data / "piper-venv/bin");
  Desk desk;
  files::write_whole(home() / "piper-hold", "");
  const auto hearing =
      desk.send("preview_voice", {{"engine", "piper"}, {"voice", "en_US-amy-medium"}});
  ASSERT_TRUE(eventually([&] { return files::exists(home() / "piper-calls"); }));

  EXPECT_EQ(desk.rejection("remove_audio_engine", {{"engine", "piper"}}),
            "Piper can't be removed now: a lesson or a video is being voiced with it. Remove it "
            "once that voicing has finished.");
  EXPECT_TRUE(files::exists(data / "piper-venv/bin"));

  files::remove(home() / "piper-hold");
  EXPECT_TRUE(desk.reply(hearing).is_string());
  desk.call("remove_audio_engine", {{"engine", "piper"}});
  EXPECT_FALSE(files::exists(data / "piper-venv"));
}

}  // namespace
}  // namespace reva::test
