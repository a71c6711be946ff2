#include <gmock/gmock.h>

#include "domain/mastery/mastery.hpp"
#include "support/database.hpp"
#include "support/enrolment.hpp"
#include "support/leaks.hpp"
#include "support/processes.hpp"
#include "support/sandbox.hpp"
#include "support/secret_forms.hpp"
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

TEST_F(EngineeringJourney, AKeyThatTheTutorWritesAsMarkdownWritesItIsShownLoggedAndKeptNowhere) {
  const std::string key = "sk_live_Jy4journey&Key=Q7";
  set_env("STRIPE_API_KEY", key);
  testing::internal::CaptureStderr();
  desk.restart();
  join();

  // The lesson's own escapes and references are the tutor's Markdown, and stay as it wrote them.
  const std::string own =
      "Name it \\_\\_init\\_\\_, run `a &amp;&amp; b`, and read &#42; as a note.\n\n";
  std::string quoted = own;
  std::string shown = own;
  for (const auto& [how, text] : written_forms(key)) {
    quoted += fmt::format("- {}: {}\n", how, text);
    shown += fmt::format("- {}: ***\n", how);
  }
  tutor.answer("lesson", lesson_saying(quoted + "\n"));
  const Json lesson = start();
  EXPECT_THAT(lesson["markdown"].get<std::string>(), HasSubstr(shown + "\nCall it"));
  Places seen;
  seen["the lesson"] = json::write(lesson);
  keep_what_the_desk_holds(seen);
  EXPECT_THAT(places_holding(seen, key), testing::IsEmpty());
  for (const auto& [how, text] : written_forms(key)) {
    EXPECT_THAT(places_holding(seen, text), testing::IsEmpty()) << how;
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

/// What a desktop session started from a terminal hands every program: GNOME, KDE, the terminal,
/// SSH, the user's service manager and the usual developer tools, with the values they set. None
/// of it redirects the desk's own folders, which the sandbox holds.
std::vector<std::pair<std::string, std::string>> desktop_session() {
  const auto at_home = [](std::string_view below) { return (home() / below).string(); };
  const auto run = (sandbox() / "run").string();
  files::make_folders(home() / "Projects/StudyDesk");
  return {
      {"PWD", at_home("Projects/StudyDesk")},
      {"OLDPWD", home().string()},
      {"SHELL", "/bin/bash"},
      {"SHLVL", "2"},
      {"USER", "learner"},
      {"LOGNAME", "learner"},
      {"USERNAME", "learner"},
      {"LANG", "en_GB.UTF-8"},
      {"LANGUAGE", "en_GB:en"},
      {"MAIL", "/var/mail/learner"},
      {"TERM", "xterm-256color"},
      {"COLORTERM", "truecolor"},
      {"VTE_VERSION", "7006"},
      {"EDITOR", "vim"},
      {"PAGER", "less"},
      {"LESSOPEN", "| /usr/bin/lesspipe %s"},
      {"LESSCLOSE", "/usr/bin/lesspipe %s %s"},
      {"HISTCONTROL", "ignoreboth"},
      {"LS_COLORS",
       "rs=0:di=01;34:ln=01;36:mh=00:pi=40;33:so=01;35:do=01;35:bd=40;33;01:cd=40;33;01:or=40;31;"
       "01:ex=01;32:*.tar=01;31:*.tgz=01;31:*.zip=01;31:*.jpg=01;35:*.png=01;35:*.mp3=00;36:"},
      {"DISPLAY", ":0"},
      {"WAYLAND_DISPLAY", "wayland-0"},
      {"XAUTHORITY", run + "/.mutter-Xwaylandauth.Q3ZK21"},
      {"XDG_SESSION_TYPE", "wayland"},
      {"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"},
      {"XDG_SESSION_DESKTOP", "ubuntu"},
      {"XDG_SESSION_CLASS", "user"},
      {"XDG_SESSION_ID", "3"},
      {"XDG_SEAT", "seat0"},
      {"XDG_VTNR", "2"},
      {"XDG_MENU_PREFIX", "gnome-"},
      {"XDG_DATA_DIRS", "/usr/share/ubuntu:/usr/local/share/:/usr/share/:/var/lib/snapd/desktop"},
      {"XDG_CONFIG_DIRS", "/etc/xdg/xdg-ubuntu:/etc/xdg"},
      {"XDG_SESSION_PATH", "/org/freedesktop/DisplayManager/Session0"},
      {"XDG_SEAT_PATH", "/org/freedesktop/DisplayManager/Seat0"},
      {"DESKTOP_SESSION", "ubuntu"},
      {"GDMSESSION", "ubuntu"},
      {"GNOME_SHELL_SESSION_MODE", "ubuntu"},
      {"GNOME_DESKTOP_SESSION_ID", "this-is-deprecated"},
      {"GNOME_TERMINAL_SCREEN", "/org/gnome/Terminal/screen/5b1c2d3e_4f5a_6b7c_8d9e_0f1a2b3c4d5e"},
      {"GNOME_TERMINAL_SERVICE", ":1.104"},
      {"GNOME_KEYRING_CONTROL", run + "/keyring"},
      {"GSM_SKIP_SSH_AGENT_WORKAROUND", "true"},
      {"SESSION_MANAGER", "local/studybox:@/tmp/.ICE-unix/2087,unix/studybox:/tmp/.ICE-unix/2087"},
      {"GTK_MODULES", "gail:atk-bridge"},
      {"QT_ACCESSIBILITY", "1"},
      {"QT_QPA_PLATFORMTHEME", "kde"},
      {"KDE_FULL_SESSION", "true"},
      {"KDE_SESSION_VERSION", "5"},
      {"KDE_SESSION_UID", "1000"},
      {"KONSOLE_VERSION", "230804"},
      {"KONSOLE_DBUS_SESSION", "/Sessions/1"},
      {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + run + "/bus,guid=9f1c0e2b7d4a4c3e8b5f6a7d"},
      {"SSH_AUTH_SOCK", run + "/keyring/ssh"},
      {"SSH_AGENT_PID", "2143"},
      {"SSH_ASKPASS", "/usr/bin/ksshaskpass"},
      {"GIT_ASKPASS", "/usr/lib/git-core/git-gui--askpass"},
      {"SSH_CONNECTION", "192.168.1.20 51514 192.168.1.10 22"},
      {"SSH_CLIENT", "192.168.1.20 51514 22"},
      {"SSH_TTY", "/dev/pts/3"},
      {"GPG_TTY", "/dev/pts/3"},
      {"GNUPGHOME", at_home(".gnupg")},
      {"KRB5CCNAME", "FILE:/tmp/krb5cc_1000"},
      {"PASSWORD_STORE_DIR", at_home(".password-store")},
      {"PASSWORD_STORE_CLIP_TIME", "45"},
      {"PASSWORD_STORE_GENERATED_LENGTH", "25"},
      {"PASSWORD_STORE_ENABLE_EXTENSIONS", "true"},
      {"INVOCATION_ID", "6c0e5b1f9a2d4e7b8c3a1f0e9d8c7b6a"},
      {"JOURNAL_STREAM", "8:41213"},
      {"MANAGERPID", "1741"},
      {"SYSTEMD_EXEC_PID", "2102"},
      {"EMAIL", "learner@example.org"},
      {"VIRTUAL_ENV", at_home(".venvs/study")},
      {"PYENV_ROOT", at_home(".pyenv")},
      {"NVM_DIR", at_home(".nvm")},
      {"GOPATH", at_home("go")},
      {"CARGO_HOME", at_home(".cargo")},
      {"JAVA_HOME", "/usr/lib/jvm/java-17-openjdk-amd64"},
      {"KUBECONFIG", at_home(".kube/config")},
      {"DOCKER_HOST", "unix://" + run + "/docker.sock"},
      {"AWS_PROFILE", "study"},
      {"AWS_REGION", "eu-west-1"},
      {"AWS_SHARED_CREDENTIALS_FILE", at_home(".aws/credentials")},
      {"GOOGLE_APPLICATION_CREDENTIALS", at_home(".config/gcloud/application_default.json")},
      {"HF_HOME", at_home(".cache/huggingface")},
      {"TOKENIZERS_PARALLELISM", "false"},
      {"CLAUDE_CODE_MAX_OUTPUT_TOKENS", "32000"},
      {"NODE_OPTIONS", "--max-old-space-size=4096"},
      {"PYTHONDONTWRITEBYTECODE", "1"},
      {"SSH_KEY_PATH", at_home(".ssh/id_ed25519")},
  };
}

TEST_F(EngineeringJourney, ADesktopSessionsEnvironmentRewritesNothingTheTutorQuotes) {
  const auto session = desktop_session();
  ASSERT_GE(session.size(), 60U);
  for (const auto& [name, value] : session) set_env(name, value);
  const auto folder = session.front().second;
  std::string quoted;
  for (const auto& [name, value] : session) quoted += fmt::format("`{}` holds `{}`. ", name, value);
  const auto notes = fmt::format("Keep your notes in {}/notes/bash.md; run `ls {}/projects`. ",
                                 folder, home().string());
  tutor.fail("connection", fmt::format("cannot open {}/notes/missing.md; saw {}", folder, quoted));
  testing::internal::CaptureStderr();
  desk.restart();
  join();

  Places seen;
  seen["the connection test"] = json::write(desk.call("test_agent_connection"));
  EXPECT_THAT(seen["the connection test"],
              HasSubstr(fmt::format("cannot open {}/notes/missing.md", folder)));
  tutor.answer("lesson", lesson_saying(notes + quoted));
  const Json lesson = start();
  EXPECT_THAT(lesson["markdown"].get<std::string>(), HasSubstr(notes + quoted + "Call it"));
  seen["the lesson"] = json::write(lesson);
  // The desk's own advice names a program under the working folder.
  desk.call("select_runner",
            {{"agent", "custom"}, {"model", "m1"}, {"customBin", folder + "/bin/nope"}});
  seen["the advice"] = json::write(desk.call("test_agent_connection"));
  EXPECT_THAT(seen["the advice"],
              HasSubstr(folder + "/bin/nope does not exist. Correct the path in the command."));
  keep_what_the_desk_holds(seen);
  for (const auto& [where, text] : seen) {
    if (where != "the database" && where != "the archive") {
      EXPECT_THAT(text, testing::Not(HasSubstr("***"))) << where;
    }
  }
}

/// The ways a tutor writes a secret back, each of which the page reads as the secret itself: as
/// it stands and each way of `written_forms`. The tests of secrets below try each.
std::vector<std::string> every_form(std::string_view secret) {
  std::vector<std::string> forms{std::string{secret}};
  for (auto& form : written_forms(secret)) forms.push_back(std::move(form.text));
  return forms;
}

/// Secrets under the names that cloud and CI providers, package registries, databases, chat and
/// payment services document for them, and the names people give them beside.
const std::vector<std::pair<std::string, std::string>> documented_secrets{
    {"AWS_SECRET_ACCESS_KEY", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYJourney01"},
    {"AWS_SESSION_TOKEN", "IQoJb3JpZ2luX2VjEJourney02ssw4Zq"},
    {"AZURE_CLIENT_SECRET", "Qm8Q~Journey03.xYz_4kLmNoPq"},
    {"AZURE_STORAGE_KEY", "Jy4rN2Journey04Ks9+Ab/Zx=="},
    {"GOOGLE_API_KEY", "AIzaSyJourney05-Qw7Er9Ty1Ui3"},
    {"DIGITALOCEAN_ACCESS_TOKEN", "dop_v1_journey06a9f3c2e1b7d4"},
    {"CLOUDFLARE_API_TOKEN", "cfJourney07Tk_4mQ9xLzP2vB8"},
    {"HCLOUD_TOKEN", "hcJourney08Wq3Lz9Mx2Pn7Rb5"},
    {"HEROKU_API_KEY", "4f1c9e2a-journey09-8b7d-6c5e"},
    {"VERCEL_TOKEN", "vcJourney10Qp4Zr8Lm2Nx6"},
    {"NETLIFY_AUTH_TOKEN", "nfp_Journey11Kd8Wq2Zx5Lm"},
    {"FLY_API_TOKEN", "fo1_Journey12Rt6Yu9Io3Pa"},
    {"GITHUB_TOKEN", "ghp_Journey13Zq9Wx8Cv7Bn6Mm5"},
    {"GH_TOKEN", "gho_Journey14Lk2Jh4Gf6Ds8"},
    {"GITLAB_TOKEN", "glpat-Journey15Xc3Vb5Nm7"},
    {"CI_JOB_TOKEN", "glcbt-Journey16Qa1Ws3Ed5"},
    {"CIRCLE_TOKEN", "CCIPAT_Journey17Rf4Tg6Yh"},
    {"BUILDKITE_AGENT_TOKEN", "bkua_Journey18Uj8Ik0Ol2"},
    {"CODECOV_TOKEN", "c0dec0v-journey19-aa11bb22"},
    {"NPM_TOKEN", "npm_Journey20Pz5Ox7Iy9Ut"},
    {"NODE_AUTH_TOKEN", "npm_Journey21Mq2Nw4Be6Rv"},
    {"TWINE_PASSWORD", "pypi-Journey22AgEIcHlwaS5vcmc"},
    {"CARGO_REGISTRY_TOKEN", "cio_Journey23Hs7Jd9Kf1Lg"},
    {"GEM_HOST_API_KEY", "rubygems_journey24e5f6a7b8c9"},
    {"DOCKER_PASSWORD", "dckr_pat_Journey25Wm3Xn5"},
    {"NUGET_API_KEY", "oy2Journey26pq4rs6tu8vw0"},
    {"PGPASSWORD", "Pg3-Journey27-Lm6"},
    {"MYSQL_PWD", "My4-Journey28-Sq9"},
    {"MYSQL_ROOT_PASSWORD", "Rt5-Journey29-Ws2"},
    {"REDIS_PASSWORD", "Rd6-Journey30-Xe4"},
    {"MONGO_INITDB_ROOT_PASSWORD", "Mg7-Journey31-Cv8"},
    {"DB_PW", "Vq7rLm2x"},
    {"DB_PWD", "Dp8-Journey33-Nk1"},
    {"SLACK_BOT_TOKEN", "xoxb-1234-Journey34-Ab7Cd9"},
    {"SLACK_WEBHOOK_URL", "https://hooks.chat.example/services/T0J35/B0J35/Journey35Wh9"},
    {"DISCORD_BOT_TOKEN", "MTJourney36.GhIjKl.Mn0pQrStUv"},
    {"TELEGRAM_BOT_TOKEN", "123456789:AAJourney37-Qw8Er0Ty2"},
    {"TWILIO_AUTH_TOKEN", "tw9f8e7d6cJourney38b5a4"},
    {"STRIPE_SECRET_KEY", "sk_live_Journey39Zq9Xw8Vu7"},
    {"STRIPE_API_KEY", "rk_live_Journey40Ts6Rq5Po4"},
    {"PAYPAL_CLIENT_SECRET", "EJourney41-Pp3Qq5Rr7Ss9"},
    {"SENDGRID_API_KEY", "SG.Journey42.Ab1Cd3Ef5Gh7"},
    {"MAILGUN_API_KEY", "key-journey43f1e2d3c4b5a6"},
    {"OPENAI_API_KEY", "sk-proj-Journey44Op9Qr7St5"},
    {"ANTHROPIC_API_KEY", "sk-ant-api03-Journey45Uv3Wx1"},
    {"HF_TOKEN", "hf_Journey46YzAbCdEfGh"},
    {"SENTRY_AUTH_TOKEN", "sntrys_Journey47Ij2Kl4Mn6"},
    {"DD_API_KEY", "dd0Journey48op8qr0st2uv4"},
    {"VAULT_TOKEN", "hvs.Journey49Wx6Yz8Ab0Cd"},
    {"SESSION_COOKIE", "sess_Journey50Ef3Gh5Ij7"},
    {"PASSWORD2", "Pw2-Journey51-Kl9"},
    {"APIKEY2", "Ak2-Journey52-Mn8"},
    {"SSHKEY", "Sk1-Journey53-Op7"},
    {"OPENAIKEY", "sk-Journey54Qr6St4Uv2"},
    {"TOKENVALUE", "Tv3-Journey55-Wx5"},
    {"API_KEYS", "Ka1-Journey56-Yz3,Kb2-Journey56-Ab4"},
    {"ACCESS_TOKENS", "At7-Journey57-Cd9"},
};

/// A custom command's options that hand a secret, in each shape a command line gives one, and the
/// secret each hands.
const std::vector<std::pair<std::string, std::string>> secret_options{
    {"-k Ka9-Journey-Arg1", "Ka9-Journey-Arg1"},
    {"-pPj8-Journey-Arg2", "Pj8-Journey-Arg2"},
    {"--pw Pw7-Journey-Arg3", "Pw7-Journey-Arg3"},
    {"--header 'Authorization: Bearer Hb6-Journey-Arg4'", "Hb6-Journey-Arg4"},
    {"-H 'x-api-key: Hx5-Journey-Arg5'", "Hx5-Journey-Arg5"},
    {"--auth-header 'Bearer Ah4-Journey-Arg6'", "Ah4-Journey-Arg6"},
    {"--api-key Ak3-Journey-Arg7", "Ak3-Journey-Arg7"},
    {"--token=Tk2-Journey-Arg8", "Tk2-Journey-Arg8"},
    {"PGPASSWORD=Pg1-Journey-Arg9", "Pg1-Journey-Arg9"},
};

TEST_F(EngineeringJourney, EverySecretThatRealToolsNameIsShownLoggedAndKeptNowhereInAnyForm) {
  ASSERT_GE(documented_secrets.size(), 40U);
  for (const auto& [name, value] : documented_secrets) set_env(name, value);
  const std::string database_password = "Du8-Journey58-Ef0";
  const auto database =
      fmt::format("postgres://learner:{}@127.0.0.1:5432/study", database_password);
  set_env("DATABASE_URL", database);
  std::vector<std::string> secrets{database_password};
  for (const auto& [name, value] : documented_secrets) secrets.push_back(value);
  std::string command = Tutor::program().string();
  for (const auto& [option, secret] : secret_options) command += " " + option;
  std::string repeated = database + " ";
  for (const auto& secret : secrets) {
    for (const auto& form : every_form(secret)) repeated += form + " ";
  }
  for (const auto& [option, secret] : secret_options) {
    for (const auto& form : every_form(secret)) repeated += form + " ";
  }
  tutor.fail("connection", "refused " + repeated);
  testing::internal::CaptureStderr();
  desk.restart();
  join();

  Places seen;
  desk.call("select_runner", {{"agent", "custom"}, {"model", "m1"}, {"customBin", command}});
  seen["the connection test"] = json::write(desk.call("test_agent_connection"));
  EXPECT_THAT(seen["the connection test"], HasSubstr("refused postgres://learner:***@127.0.0.1"));
  tutor.answer("lesson", lesson_saying("Log in with " + repeated + ". "));
  const Json lesson = start();
  EXPECT_THAT(lesson["markdown"].get<std::string>(),
              HasSubstr("Log in with postgres://learner:***@"));
  seen["the lesson"] = json::write(lesson);
  keep_what_the_desk_holds(seen);
  for (const auto& secret : secrets) {
    for (const auto& form : every_form(secret)) {
      EXPECT_THAT(places_holding(seen, form), testing::IsEmpty()) << form;
      EXPECT_THAT(columns_holding(db, form), testing::IsEmpty()) << form;
    }
  }
  // The command is the learner's own setting, kept and exported as they wrote it, and nothing else.
  for (const auto& [option, secret] : secret_options) {
    for (const auto& form : every_form(secret)) {
      EXPECT_THAT(places_holding(seen, form), testing::IsSubsetOf({"the archive", "the database"}))
          << option;
      EXPECT_THAT(columns_holding(db, form), testing::IsSubsetOf({"config.value"})) << option;
    }
  }
}

TEST_F(EngineeringJourney, ACustomCommandWithOrdinarySwitchesLeavesTheLessonTheLogAndTheAdvice) {
  testing::internal::CaptureStderr();
  join();
  const std::string model = "local-tutor-7b";
  desk.call("select_runner",
            {{"agent", "custom"},
             {"model", model},
             {"customBin",
              Tutor::program().string() +
                  " -c model_providers.local.env_key=LOCAL_API_KEY --skip-auth "
                  "/tmp/lesson-notes/todo.md --no-auth {model} --api-key-env ANTHROPIC_API_KEY "
                  "--sort-key modified --token-budget 20000"}});
  EXPECT_EQ(desk.call("test_agent_connection")["ok"], true);
  const std::string said =
      "Export LOCAL_API_KEY in your shell and keep notes in /tmp/lesson-notes/todo.md. This "
      "lesson was written by local-tutor-7b; check ANTHROPIC_API_KEY, sort by modified and spend "
      "at most 20000 tokens. ";
  tutor.answer("lesson", lesson_saying(said));
  const Json lesson = start();
  EXPECT_THAT(lesson["markdown"].get<std::string>(), HasSubstr(said + "Call it"));
  tutor.fail("connection", "set ANTHROPIC_API_KEY or LOCAL_API_KEY, then try again");
  EXPECT_THAT(json::write(desk.call("test_agent_connection")),
              HasSubstr("set ANTHROPIC_API_KEY or LOCAL_API_KEY, then try again"));

  Places seen;
  seen["the lesson"] = json::write(lesson);
  keep_what_the_desk_holds(seen);
  EXPECT_THAT(seen["the runs"], HasSubstr(model));
  for (const auto& [where, text] : seen) {
    if (where != "the database" && where != "the archive") {
      EXPECT_THAT(text, testing::Not(HasSubstr("***"))) << where;
    }
  }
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
