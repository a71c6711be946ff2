#include <gmock/gmock.h>

#include "domain/mastery/mastery.hpp"
#include "support/database.hpp"
#include "support/enrolment.hpp"
#include "support/leaks.hpp"
#include "support/processes.hpp"
#include "support/sandbox.hpp"
#include "support/study.hpp"
#include "support/tutor.hpp"

namespace reva::test {
namespace {

using testing::HasSubstr;

const std::string course = "linux-bash";
const Json the_class{{"subjectId", course}};

/// A learner of the Linux course. The database is only read, to see what no command shows.
class EngineeringJourney : public testing::Test {
 protected:
  void join(std::string_view choices = "{}", std::int64_t minutes = 30) {
    desk.call("complete_setup", {{"input", {{"escape_phrase", std::string(40, 'x')}}}});
    enrol(desk, course, choices);
    slot_id = book_daily(desk, course, minutes);
  }

  Json start(const Json& arguments = Json::object()) {
    return start_lesson(desk, course, arguments);
  }

  /// The system wakes the desk at class time, and it prepares the lesson. Returns the last notice.
  Json prepared_ahead() {
    desk.quit();
    Desk woken{{"--triggered"}};
    EXPECT_EQ(woken.next_event("preparation:state")["phase"], "started");
    const Json notice = woken.next_event("preparation:state");
    woken.quit();
    desk.restart();
    return notice;
  }

  /// What the desk told, ran, exported, logged and stored, read into `seen` as it quits; the log
  /// is what standard error took since it was captured.
  void keep_what_the_desk_holds(Places& seen) {
    for (const auto* event : {"gen:log", "classroom:state", "preparation:state"}) {
      seen[event] = json::write(desk.take_events(event));
    }
    seen["the runs"] = json::write(desk.call("get_recent_execution_log", {{"limit", 500}}));
    seen["the archive"] = files::read(desk.call("export_profile")["path"].get<std::string>());
    desk.quit();
    seen["the log"] = testing::internal::GetCapturedStderr();
    seen["the database"] = database_bytes();
  }

  Json curriculum() { return desk.call("get_curriculum_map", {{"focus", course}}); }
  mastery::Mastery mastery_of(std::string_view slug) {
    return mastery::get(db, concept_id(db, slug));
  }

  Tutor tutor;
  Desk desk;
  Connection db{Desk::database_file(), Connection::Mode::ReadOnly};
  std::int64_t slot_id = 0;
};

TEST_F(EngineeringJourney, ANewLearnerGoesFromEnrolmentToMasteryAndLosesNothingOnTheWay) {
  join();
  const Json notice = prepared_ahead();
  ASSERT_EQ(notice["phase"], "ready") << notice;

  const Json lesson = start({{"slotId", slot_id}});
  const Json id = lesson["session_id"];
  EXPECT_EQ(id, notice["session_id"]);
  EXPECT_EQ(tutor.prompts("lesson").size(), 1);
  EXPECT_EQ(lesson["lifecycle"], "active");

  const Json reading{{"anchor", "core-mechanics"}, {"offset", 120}};
  desk.call("save_class_lesson_work",
            {{"input", {{"session_id", id}, {"stage", "check"}, {"reading", reading}}}});
  desk.call("save_exercise_draft", {{"studySessionId", id}, {"draft", "pwd\n"}});
  Json submission = answer_check(desk, lesson, 4);
  desk.call("pause_class_lesson", {{"sessionId", id}});
  desk.kill();
  desk.restart();

  const Json resumed = desk.call("resume_classroom_session", the_class)["lesson"];
  EXPECT_EQ(resumed["markdown"], lesson["markdown"]);
  EXPECT_EQ(resumed["checkpoint"]["body"]["stage"], "check");
  EXPECT_EQ(resumed["checkpoint"]["body"]["reading"], reading);
  EXPECT_EQ(resumed["check"]["responses"].size(), 5);
  EXPECT_EQ(desk.call("get_exercise", {{"studySessionId", id}})["draft"], "pwd\n");
  EXPECT_EQ(desk.rejection("open_past_lesson", {{"sessionId", id}}),
            "This lesson is still open; resume it from its class.");

  submission["reflection"] = "The shell is not the terminal.";
  const Json result = desk.call("submit_class_check", submission);
  EXPECT_EQ(result["score"], 0.8);
  EXPECT_THAT(desk.take_events("classroom:state"), testing::Contains(result));
  EXPECT_EQ(desk.call("open_past_lesson", {{"sessionId", id}})["lesson"]["outcome"], result);
  EXPECT_EQ(desk.call("resume_classroom_session", the_class), nullptr);

  const Json progress = desk.call("get_dashboard");
  EXPECT_EQ(progress["streak"], 1);
  EXPECT_EQ(progress["history"][0]["score"], 0.8);
  EXPECT_EQ(desk.call("get_class_appointments", the_class)[0]["disposition"], "completed");
  EXPECT_EQ(mastery_of("lb-terminal-model").state, mastery::State::Practicing);
  const Json map = curriculum();
  EXPECT_EQ(map["completed_sessions"], 1);
  const auto& topics = map["concepts"];
  const auto taught = std::ranges::find(topics, lesson["concept_slug"],
                                        [](const Json& topic) { return topic["slug"]; });
  ASSERT_NE(taught, topics.end());
  EXPECT_EQ((*taught)["mastery_state"], "practicing");
}

TEST_F(EngineeringJourney, ALessonThatFailedAheadIsWrittenWhenTheLearnerStarts) {
  tutor.fail("lesson", "out of credit");
  join();
  const Json notice = prepared_ahead();
  EXPECT_EQ(notice["phase"], "failed");
  EXPECT_THAT(json::write(notice["error"]), HasSubstr("out of credit"));
  EXPECT_EQ(desk.call("resume_classroom_session", the_class), nullptr);

  tutor.release("lesson");
  EXPECT_EQ(start({{"occurrenceId", notice["occurrence_id"]}})["session_id"], notice["session_id"]);
}

TEST_F(EngineeringJourney, AProxyPasswordThatTheTutorNamesIsShownLoggedAndKeptNowhere) {
  const std::string password = "S3cretPass";
  const auto proxy = fmt::format("http://learner:{}@127.0.0.1:9", password);
  set_env("https_proxy", proxy);
  tutor.fail("lesson", fmt::format("no answer came through the proxy {} ({})", proxy,
                                   "learner:" + password + "@127.0.0.1:9"));
  testing::internal::CaptureStderr();
  desk.restart();
  join();

  Places seen;
  seen["the refusal"] = desk.rejection("start_classroom_session", the_class);
  EXPECT_THAT(seen["the refusal"], HasSubstr("the proxy http://learner:***@127.0.0.1:9"));
  keep_what_the_desk_holds(seen);
  EXPECT_THAT(places_holding(seen, password), testing::IsEmpty());
}

/// The usual lesson with `words` said before the cut-off test is named.
std::string lesson_saying(std::string_view words) {
  auto written = Tutor::usual("lesson.md");
  const std::string said = "Call it the cut-off test";
  EXPECT_TRUE(written.contains(said));
  written.insert(written.find(said), words);
  return written;
}

TEST_F(EngineeringJourney, AKeyOrATokenThatTheTutorRepeatsIsShownLoggedAndKeptNowhere) {
  // Handed to the tutor in its environment under the names people give them, though no runner of
  // this tutor's reads them: a passphrase of words alone, and one with a letter past ASCII.
  const std::map<std::string, std::string> handed{{"GEMINI_API_KEY", "AIzaSyQ7-journey-Kx93"},
                                                  {"NPM_TOKEN", "npm_Wd4journeyTokenZp8"},
                                                  {"DB_PASS", "Db7-journey-Pass4"},
                                                  {"SMTP_PASS", "Zq9 Pw@x:%\u00fc\"k"},
                                                  {"HF_PASS", "hf_Journey8Pass2"},
                                                  {"DB_PWD", "Pw5-journey-Dq1"},
                                                  {"PGPASSWORD", "Pg3-journey-Lm6"},
                                                  {"MYSQL_PWD", "My4-journey-Sq9"},
                                                  {"BORG_PASSPHRASE", "correcthorsebatterystaple"},
                                                  {"GITHUB_PAT", "ghp_Jy2journeyPatVb7"}};
  for (const auto& [name, value] : handed) set_env(name, value);
  // A file's path is where a secret lives, not the secret.
  const std::string credentials = (sandbox() / "no-such-credentials.json").string();
  set_env("GOOGLE_APPLICATION_CREDENTIALS", credentials);
  std::string repeated;
  for (const auto& [name, value] : handed) repeated += fmt::format("{}={} ", name, value);
  tutor.fail("lesson", "API key not valid: " + repeated);
  tutor.fail("connection", fmt::format("file {} not found; tried {}", credentials, repeated));
  testing::internal::CaptureStderr();
  desk.restart();
  join();

  Places seen;
  seen["the connection test"] = json::write(desk.call("test_agent_connection"));
  EXPECT_THAT(seen["the connection test"], HasSubstr("file " + credentials + " not found"));
  EXPECT_THAT(seen["the connection test"], HasSubstr("GEMINI_API_KEY=*** "));
  seen["the refusal"] = desk.rejection("start_classroom_session", the_class);
  EXPECT_THAT(seen["the refusal"], HasSubstr("API key not valid: "));
  tutor.release("lesson");
  // The tutor quotes them again in its lesson, one of them as JSON writes it.
  tutor.answer("lesson",
               lesson_saying(fmt::format(
                   "Log in with {} or {}, and read `{{\"pass\": \"Zq9 Pw@x:%\\u00fc\\\"k\"}}`. ",
                   handed.at("NPM_TOKEN"), handed.at("BORG_PASSPHRASE"))));
  const Json lesson = start();
  EXPECT_THAT(lesson["markdown"].get<std::string>(),
              HasSubstr(R"(Log in with *** or ***, and read `{"pass": "***"}`. Call it)"));
  seen["the lesson"] = json::write(lesson);

  // A custom command hands the tutor a key and a token of its own, as options.
  const std::string option_key = "Ok6-journey-Arg3";
  const std::string option_token = "Ot8-journey-Arg5";
  desk.call("select_runner",
            {{"agent", "custom"},
             {"model", "m1"},
             {"customBin", fmt::format("{} --api-key {} --token={}", Tutor::program().string(),
                                       option_key, option_token)}});
  tutor.fail("connection",
             fmt::format("refused --api-key {} --token={}", option_key, option_token));
  seen["the custom command's connection test"] = json::write(desk.call("test_agent_connection"));
  EXPECT_THAT(seen["the custom command's connection test"],
              HasSubstr("refused --api-key *** --token=***"));
  keep_what_the_desk_holds(seen);
  for (const auto& [name, value] : handed) {
    EXPECT_THAT(places_holding(seen, value), testing::IsEmpty()) << name;
  }
  EXPECT_THAT(places_holding(seen, R"(Zq9 Pw@x:%\u00fc\"k)"), testing::IsEmpty());
  // The command is the learner's own setting, kept and exported as they wrote it, and nothing else.
  for (const auto& option : {option_key, option_token}) {
    EXPECT_THAT(places_holding(seen, option), testing::IsSubsetOf({"the archive", "the database"}));
    EXPECT_THAT(columns_holding(db, option), testing::ElementsAre("config.value"));
  }
}

TEST_F(EngineeringJourney, AShortKeyAndShortProxyPasswordsRewriteNothingOfTheDesksOrTheLearners) {
  set_env("https_proxy", "http://learner:study@127.0.0.1:9");
  set_env("http_proxy", "http://learner:2027@127.0.0.1:9");
  set_env("OPENAI_API_KEY", "test");
  desk.restart();
  EXPECT_EQ(desk.rejection("set_runner_key", {{"runner", "openai"}, {"value", "test"}}),
            "keyring write failed");
  join();

  // The tutor's prose and code use the key's word as ordinary words; only its setting is the key.
  const std::string prose =
      "Key: test the exit status before you branch. Password: study the man page first. Keep "
      "`d = {\"key\": \"test\"}` and `const key = \"test\";` apart from the cache key: test. "
      "Write to mailto:test@example.com. ";
  tutor.answer("lesson", lesson_saying(prose + "Never commit `export OPENAI_API_KEY=test`. "));
  const Json lesson = start();
  const Json id = lesson["session_id"];
  EXPECT_EQ(id, db.one<std::string>("SELECT id FROM study_sessions"));
  EXPECT_THAT(lesson["markdown"].get<std::string>(),
              HasSubstr("a later quorum always meets the latest completed write"));
  EXPECT_THAT(lesson["markdown"].get<std::string>(),
              HasSubstr(prose + "Never commit `export OPENAI_API_KEY=***`. Call it"));
  const std::string draft = "test -f latest.log && tail latest.log  # study notes, 2027\n";
  desk.call("save_exercise_draft", {{"studySessionId", id}, {"draft", draft}});
  EXPECT_EQ(desk.call("get_exercise", {{"studySessionId", id}})["draft"], draft);
  desk.call("pause_class_lesson", {{"sessionId", id}});
  const Json resumed = desk.call("resume_classroom_session", the_class)["lesson"];
  EXPECT_EQ(resumed["session_id"], id);
  EXPECT_EQ(resumed["markdown"], lesson["markdown"]);

  const auto exported = desk.call("export_profile")["path"].get<std::string>();
  EXPECT_TRUE(fs::exists(exported)) << exported;
  auto told = json::write(desk.take_events("classroom:state"));
  EXPECT_THAT(told, HasSubstr(id.get<std::string>()));
  told = text::replace_all(told, "OPENAI_API_KEY=***", "");
  EXPECT_THAT(told, testing::Not(HasSubstr("***")));
}

TEST_F(EngineeringJourney, TheTutorIsToldAboutTheLearnerAndTheirLastMistakes) {
  join(R"({"goal": {"note": "Run my own server"}})", 45);
  const Json first = start();
  EXPECT_EQ(first["level"], "beginner");
  const Json result = finish_lesson(desk, first, 4);
  start();

  const auto prompt = tutor.prompts("lesson").at(1);
  EXPECT_THAT(prompt, HasSubstr("LEARNER GOAL FOR THIS CLASS: Run my own server\n\n"));
  EXPECT_THAT(prompt, HasSubstr("(foundations) · revision 1."));
  EXPECT_THAT(prompt, HasSubstr("a first success inside 15 minutes"));
  EXPECT_THAT(prompt, HasSubstr(json::text_at(result, "/corrections/4/selected_answer").value()));
}

TEST_F(EngineeringJourney, SkippingALessonWhileItIsWrittenEndsItsTutorAtOnceAndKeepsItSkipped) {
  join();
  tutor.hold("lesson");
  const auto tutors_running = [] {
    return std::ranges::count(processes_of_this_test(), Tutor::program(), &Running::program);
  };
  const auto starting = desk.send("start_classroom_session", the_class);
  ASSERT_TRUE(eventually([&] { return !tutor.prompts("lesson").empty(); }));
  ASSERT_EQ(tutors_running(), 1);
  const Json id = db.one<std::string>("SELECT id FROM study_sessions");

  // The tutor still holds its answer back: only the skip can end it.
  const auto skipped_at = std::chrono::steady_clock::now();
  desk.call("skip_class_lesson", {{"sessionId", id}});
  EXPECT_EQ(error_of([&] { desk.reply(starting); }),
            "The lesson was discarded before it was ready.");
  EXPECT_LT(std::chrono::steady_clock::now() - skipped_at, std::chrono::seconds{3});
  EXPECT_TRUE(eventually([&] { return tutors_running() == 0; }, std::chrono::seconds{1}));

  tutor.release("lesson");
  EXPECT_EQ(count(db, "lesson_versions"), 0);
  EXPECT_NE(start()["session_id"], id);
}

TEST_F(EngineeringJourney, AFailedCheckProposesABridgeThatIsTaughtNext) {
  join(
      R"({"entry": {"route": "manual", "entry_point": "mechanisms", "familiar_competencies": []}})");
  const Json failed = start();
  EXPECT_EQ(finish_lesson(desk, failed, 1)["passed"], false);

  const Json proposal = curriculum().at("bridge_proposals").at(0);
  EXPECT_EQ(proposal["before"]["id"], failed["concept_slug"]);
  EXPECT_EQ(proposal["topic"]["label"], failed["prerequisites"][0]);
  const Json change{{"kind", "accept_bridge"},
                    {"topic", proposal["topic"]["id"]},
                    {"before", proposal["before"]["id"]}};
  desk.call("revise_class_path",
            {{"input", {{"course_id", course}, {"expected_revision", 1}, {"change", change}}}});

  const Json bridge = start();
  EXPECT_EQ(bridge["concept_slug"], proposal["topic"]["id"]);
  finish_lesson(desk, bridge);
  EXPECT_NE(start()["concept_slug"], proposal["topic"]["id"]);
}

TEST_F(EngineeringJourney, ADueReviewRunsWithNoAgent) {
  join();
  while (count(db, "mastery WHERE state = 'mastered'") == 0) {
    ASSERT_LT(count(db, "study_results"), 10);
    pass_days(desk, 7);
    finish_lesson(desk, start());
  }
  EXPECT_THAT(desk.rejection("start_class_review", the_class), HasSubstr("No review is due"));

  const auto calls = tutor.calls().size();
  pass_days(desk, 7);
  const Json review = desk.call("start_class_review", the_class)["lesson"];
  EXPECT_EQ(review["checkpoint"]["body"]["stage"], "recall");
  EXPECT_EQ(finish_lesson(desk, review)["kind"], "retrieval");
  EXPECT_EQ(tutor.calls().size(), calls);

  const auto known = mastery_of(json::text_at(review, "/concept_slug").value());
  EXPECT_EQ(known.state, mastery::State::Maintenance);
  EXPECT_EQ(known.next_review_date, mastery::add_days(time::study_day(), 21));
}

TEST_F(EngineeringJourney, ADailyLearnerWithFullMarksMastersEveryCoreTopic) {
  constexpr int patience_days = 90;
  const auto unmastered = [&] {
    return std::ranges::count_if(mastery::overview(db, course),
                                 [](const auto& topic) { return !is_completed(topic.state); });
  };
  join();
  ASSERT_EQ(unmastered(), 18);
  for (int day = 0; day < patience_days && unmastered() > 0; ++day) {
    ASSERT_EQ(finish_lesson(desk, start({{"slotId", slot_id}}))["score"], 1.0);
    pass_days(desk, 1);
  }
  EXPECT_EQ(unmastered(), 0);
  EXPECT_THAT(desk.rejection("start_classroom_session", the_class), HasSubstr("is completed"));
}

TEST_F(EngineeringJourney, AClassWithEveryTopicMasteredIsStillPreparedForItsStudyTime) {
  join();
  Connection{Desk::database_file()}.run(R"sql(
      INSERT INTO mastery (concept_id, state, score_ema, encounters, last_seen_date,
                           next_review_date, review_interval_days, last_assessed_date)
      SELECT id, 'maintenance', 1.0, 3, ?2, ?3, 60, ?2 FROM concepts
      WHERE active = 1 AND focus = ?1)sql",
                                        course, time::study_day(),
                                        mastery::add_days(time::study_day(), 60));
  EXPECT_THAT(desk.rejection("start_classroom_session", the_class), HasSubstr("is completed"));

  // Prepared as the learner's own start of a completed class asks for: a lesson on what it taught.
  const Json notice = prepared_ahead();
  ASSERT_EQ(notice["phase"], "ready") << notice;
  EXPECT_EQ(start({{"slotId", slot_id}, {"revisit", true}})["session_id"], notice["session_id"]);
}

TEST_F(EngineeringJourney, ABlockEndsWhenTheLearnerSaysSo) {
  join("{}", 120);
  const Json lesson = start({{"slotId", slot_id}});
  finish_lesson(desk, lesson);
  const Json block = desk.call("get_class_appointments", the_class)[0];
  EXPECT_EQ(block["disposition"], "started");
  EXPECT_EQ(desk.call("end_block", {{"occurrenceId", block["id"]}})["disposition"], "completed");
}

TEST_F(EngineeringJourney, TheCommandsRefuseWhatMakesNoSense) {
  desk.call("complete_setup", {{"input", {{"escape_phrase", std::string(40, 'x')}}}});
  const struct {
    std::string_view command, arguments, refusal;
  } cases[] = {
      {"start_classroom_session", R"({"subjectId": " latin "})",
       "This class is no longer on this desk. Open Classes to see what is."},
      {"start_classroom_session", R"({"subjectId": " linux-bash "})",
       "Add a study time in this class's Schedule tab before starting it."},
      {"start_class_review", R"({"subjectId": "german"})",
       "Reviews are available for engineering classes."},
      {"get_exercise", "{}", "exercise owner must be a course or a classroom session"},
      {"save_exercise_completion",
       R"({"courseId": 1, "completed": true, "reflection": "it all went well"})",
       "add a short evidence/trade-off reflection before marking this complete"},
  };
  for (const auto& [command, arguments, refusal] : cases) {
    EXPECT_EQ(desk.rejection(command, json::parse(arguments)), refusal);
  }
}

}  // namespace
}  // namespace reva::test
