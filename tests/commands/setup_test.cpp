#include "commands/classroom_desk.hpp"
#include "support/tutor.hpp"

namespace reva::test {
namespace {

class FirstRun : public ClassroomDesk {
 protected:
  const std::string phrase = std::string(40, 'x');

  Json setup_input(std::string_view more = "{}") const {
    Json input = {{"escape_phrase", "  " + phrase + "\n"}};
    input.merge_patch(json::parse(more));
    return {{"input", input}};
  }
};

TEST_F(FirstRun, ANewDeskHasItsDefaultsAndEveryCourse) {
  const Json state = app_state();
  EXPECT_THAT(state, Has(R"({"onboarded": false, "schedule_hour": 9, "schedule_minute": 0,
      "agent_ok": null, "debug_day": false, "schedule_paused": false, "kiosk_level": "hard",
      "model": "", "agent": "", "selected_focus": null, "deepseek_key_configured": false,
      "alarm": null, "focus": null, "appointments": [], "classroom_due_count": 0})"));
  EXPECT_EQ(column(state["classroom_programs"], "subject_id"), column(call("get_catalog"), "id"));
  EXPECT_EQ(call("get_escape_phrase"), "");
}

TEST_F(FirstRun, SettingsOfAnOlderProfileAreReadWarily) {
  db.run_script(R"sql(
      INSERT OR REPLACE INTO config VALUES ('schedule_hour', '+07'), ('schedule_minute', '-5'),
        ('onboarded', 'true'), ('kiosk_level', 'Firm');
      INSERT INTO profile VALUES ('preferred_focus', 'system-design'))sql");
  EXPECT_THAT(app_state(), Has(R"({"schedule_hour": 7, "schedule_minute": 0, "onboarded": false,
      "kiosk_level": "Firm", "selected_focus": "system-design"})"));
  for (const auto* other : {"german", "no-such-course"}) {
    db.run("UPDATE profile SET value = ?1", other);
    EXPECT_EQ(app_state()["selected_focus"], nullptr) << other;
  }
}

TEST_F(FirstRun, SetupIsKeptAcrossARestart) {
  const char* chosen = R"({"kiosk_level": "firm", "model": "gpt-5", "agent": "codex"})";
  const Json state = desk->call("complete_setup", setup_input(chosen));
  EXPECT_THAT(state, Has(chosen));
  EXPECT_EQ(state["onboarded"], true);
  EXPECT_THAT(desk->next_event("classroom:state"), Has(R"({"refresh": true})"));

  desk->restart();
  EXPECT_EQ(app_state(), state);
  EXPECT_EQ(call("get_escape_phrase"), phrase);

  // The model was Codex's from the start, and must not pass for the default runner's last one.
  call("set_agent", R"({"agent": "claude"})");
  EXPECT_EQ(app_state()["model"], "opus");
}

TEST_F(FirstRun, ACommandOfTheLearnersGivenNoModelKeepsNoOtherRunnersModel) {
  const Json state = desk->call(
      "complete_setup", setup_input(R"({"agent": "custom", "custom_agent_bin": "tutor-cli"})"));
  EXPECT_THAT(state, Has(R"({"agent": "custom", "model": "default"})"));
}

TEST_F(FirstRun, ARefusedSetupChangesNothing) {
  const std::string other_phrase = R"({"escape_phrase": ")" + std::string(41, 'y') + R"(", )";
  const std::pair<std::string, std::string_view> cases[] = {
      {R"({"escape_phrase": " ääääääääääääääääääääääääääääääääääääääa "})",
       "escape phrase must be at least 40 characters"},
      {other_phrase + R"("kiosk_level": "Hard", "agent": "oracle"})", "unknown kiosk level: Hard"},
      {other_phrase + R"("kiosk_level": "advisory", "model": "two words"})",
       "unknown model: two words"},
      {other_phrase + R"("model": "sonnet", "agent": "oracle"})", "unknown agent: oracle"},
      {other_phrase + R"("model": "sonnet", "agent": "custom", "custom_agent_bin": " "})",
       "custom agent needs a binary path"},
  };
  for (const auto& [input, refusal] : cases) {
    EXPECT_EQ(desk->rejection("complete_setup", setup_input(input)), refusal);
    EXPECT_THAT(app_state(), Has(R"({"onboarded": false, "agent": ""})"));
  }

  const Json before = desk->call("complete_setup", setup_input(R"({"kiosk_level": "firm"})"));
  for (const auto& [input, refusal] : cases) {
    EXPECT_EQ(desk->rejection("complete_setup", setup_input(input)), refusal);
    EXPECT_EQ(app_state(), before) << refusal;
  }
  desk->restart();
  EXPECT_EQ(app_state(), before);
  EXPECT_EQ(call("get_escape_phrase"), phrase);
}

TEST_F(FirstRun, EachRunnerComesBackWithItsLastModel) {
  desk->call("complete_setup", setup_input());
  call("set_model", R"({"model": "sonnet"})");
  call("set_agent", R"({"agent": "codex-cli"})");
  EXPECT_THAT(app_state(), Has(R"({"agent": "codex-cli", "model": "default"})"));
  call("set_model", R"({"model": "gpt-5"})");
  call("set_agent", R"({"agent": "claude"})");
  EXPECT_EQ(app_state()["model"], "sonnet");

  desk->restart();
  call("set_agent", R"({"agent": "codex"})");
  EXPECT_EQ(rejection("set_agent", R"({"agent": "custom", "customBin": "nowhere --fast"})"),
            "custom executable not found");
  EXPECT_EQ(rejection("set_model", R"({"model": ""})"), "unknown model: ");
  EXPECT_THAT(app_state(), Has(R"({"agent": "codex", "model": "gpt-5"})"));
}

// The setup checks the tutor it names; a check that names none takes the desk's, chosen there.
TEST_F(FirstRun, TheAgentCheckGivesAVerdict) {
  EXPECT_EQ(call("check_agent", R"({"agent": "gemini"})"), false);
  EXPECT_EQ(rejection("check_agent", R"({"agent": "oracle"})"), "unknown runner: oracle");
  const Tutor tutor;
  desk->restart();
  EXPECT_EQ(call("check_agent", R"({"agent": "claude"})"), true);
  EXPECT_EQ(rejection("check_agent", "{}"),
            "Finish setting up the desk first: its classes wait for the tutor you choose there.");
  desk->call("complete_setup", setup_input());
  EXPECT_EQ(call("check_agent"), true);
}

TEST_F(FirstRun, AKeyCountsOnceItIsFoundAndUntilItIsRemoved) {
  set_env("DEEPSEEK_API_KEY", "  ");
  files::write_whole(Desk::data_folder() / "secrets.json", R"({"deepseek_api_key": "sk-1"})");
  desk->restart();
  desk->next_event("classroom:state");
  EXPECT_EQ(app_state()["deepseek_key_configured"], true);

  // The profile's copy goes even here, where there is no keyring to take the key from.
  EXPECT_EQ(call("set_deepseek_api_key", R"({"key": ""})"), nullptr);
  EXPECT_EQ(app_state()["deepseek_key_configured"], false);

  set_env("DEEPSEEK_API_KEY", "sk-2");
  desk->restart();
  EXPECT_EQ(app_state()["deepseek_key_configured"], true);
}

TEST_F(FirstRun, AnErrorOfTheInterfaceReachesTheExecutionLogCutShort) {
  const std::string kept(1999, '.');
  desk->call("report_frontend_error", {{"message", "first"}});
  desk->call("report_frontend_error", {{"message", kept + "ßß"}});
  ASSERT_TRUE(eventually([&] { return call("get_recent_execution_log").size() == 2; }));

  const Json newest = call("get_recent_execution_log", R"({"limit": 0})");
  ASSERT_EQ(newest.size(), 1U);
  EXPECT_EQ(newest[0]["line"], "interface: " + kept + "ß");

  // Masked before the cut, which falls inside the password.
  desk->call("report_frontend_error",
             {{"message", "http://learner:" + std::string(2000, 'p') + "@proxy:3128"}});
  ASSERT_TRUE(eventually([&] { return call("get_recent_execution_log").size() == 3; }));
  EXPECT_EQ(call("get_recent_execution_log", R"({"limit": 0})")[0]["line"],
            "interface: http://learner:***@proxy:3128");
}

}  // namespace
}  // namespace reva::test
