/*
 * Runs a real desk process and checks what it answers, what it stores and what it leaves running.
 * The process tests install a shell script in a tutor's place, start a connection test with it,
 * wait for the process ids it writes to the home folder, then kill the desk, its watcher or its
 * minder and poll the process table until it is empty. The settings tests share the database `db`
 * with the desk, so they can plant a value before a start and read one back after a call. A script
 * has to be installed before the call that runs it.
 */
#include "agents/cli/claude.hpp"
#include "agents/installed.hpp"
#include "base/lists.hpp"
#include "base/text.hpp"
#include "fixture.hpp"
#include "storage/setup.hpp"
#include "support/bus.hpp"
#include "support/database.hpp"
#include "support/processes.hpp"
#include "system/processes/child.hpp"

namespace reva::agents {
namespace {

using namespace std::chrono_literals;
using namespace testing;

/// On a desk that is set up, where a test that names no runner takes the desk's tutor.
class RunnerSettings : public WithRunner {
 protected:
  // Runs before the test's body, so the mark is stored before any desk starts.
  RunnerSettings() { db::mark_set_up(db); }

  /// Starts a connection test whose tutor cleans up when it is asked to end, however often it is
  /// asked, and has a helper of its own, started by `helper`; gives the two processes' ids.
  static std::pair<pid_t, pid_t> start_a_call(test::Desk& desk,
                                              std::string_view helper = "sleep 600") {
    // The trap is set before `secret` is written, so a TERM cannot find the file without its
    // handler. The handler first ignores further TERMs, then removes the file: a `secret` that is
    // still there means that the tutor was killed before it could clean up. `wait` lets the trap
    // run at once, where a `sleep` in the foreground would hold it back.
    test::install_script(
        "claude",
        fmt::format(R"(trap 'trap "" TERM; rm "$HOME/secret"; exit 0' TERM; echo x > "$HOME/secret"
                                 {} & echo $! > "$HOME/helper"; echo $$ > "$HOME/tutor"
                                 wait)",
                    helper));
    // Ids left by an earlier call in the same home would end the wait below too soon.
    for (const auto* file : {"tutor", "helper"}) fs::remove(test::home() / file);
    // A file that is absent or still empty gives no id, so the wait goes on until both have been
    // written.
    const auto pid_in = [](std::string_view file) {
      return text::parse<pid_t>(text::trim(files::try_read(test::home() / file).value_or("")));
    };
    // Sent without waiting for the answer, since the script stays up as long as its helper sleeps.
    desk.send("test_agent_connection");
    EXPECT_TRUE(test::eventually([&] { return pid_in("tutor") && pid_in("helper"); }));
    // An id that never came is given as 0, after the failed expectation above; the test goes on.
    return {pid_in("tutor").value_or(0), pid_in("helper").value_or(0)};
  }

  /// The desk's watcher, the one process of the desk's own program that goes by its own name.
  static pid_t watcher_of(const test::Desk& desk) {
    // The parent is compared as well as the name, so that another desk's watcher is not counted.
    const auto watchers = lists::filter(test::processes_of_this_test(), [&](const auto& running) {
      return running.parent == desk.pid() && text::trim(running.command_line) == "vellacord-watch";
    });
    EXPECT_THAT(watchers, SizeIs(1));
    return watchers.empty() ? 0 : watchers[0].pid;
  }

  /// The desk's own helper programs that run now by this name, as they go by it.
  static std::vector<pid_t> helpers_of(const test::Desk& desk, std::string_view name) {
    // Expects nothing of the count, unlike `watcher_of`, so it can be polled while helpers come
    // and go.
    return lists::map(lists::filter(test::processes_of_this_test(),
                                    [&](const auto& running) {
                                      return running.parent == desk.pid() &&
                                             text::trim(running.command_line) == name;
                                    }),
                      &test::Running::pid);
  }

  // Has to be asked while both processes live: a process whose parent has ended is given another
  // one, and one that has ended itself gives 0.
  static pid_t parent_of(pid_t pid) {
    const auto found = lists::filter(test::processes_of_this_test(),
                                     [&](const auto& running) { return running.pid == pid; });
    return found.empty() ? 0 : found[0].parent;
  }

  /// The command lines of what still runs with this test's home.
  static Texts left_running() {
    return lists::map(test::processes_of_this_test(), &test::Running::command_line);
  }

  static bool runs(pid_t pid) {
    return lists::contains(test::processes_of_this_test(), pid, &test::Running::pid);
  }

  static Json choice(std::string agent, std::string model, std::string custom_bin = "") {
    return {{"agent", agent}, {"model", model}, {"customBin", custom_bin}};
  }

  // Wrapped as the save command takes it; tests take `configuration` out again to compare it with
  // an answer.
  static Json setup(std::string runner, Texts models, std::string command = "") {
    return {
        {"configuration", {{"runner", runner}, {"models", models}, {"custom_command", command}}}};
  }

  // Keeps the order of the desk's listing, so a test that uses `ElementsAre` checks the order too.
  static Texts available(test::Desk& desk) {
    Texts ids;
    for (const auto& row : desk.call("list_agent_runners")) {
      if (row["available"] == true) ids.push_back(*json::text_at(row, "/id"));
    }
    return ids;
  }
};

TEST_F(RunnerSettings, StartUpClosesTheCallsThatACrashLeftOpenAndRemovesTheirFolders) {
  // `$PPID` stays the id of the process that started the script, so the script holds the call open
  // until that process is gone and then ends by itself.
  test::install_script("claude",
                       R"(pwd > "$HOME/started"; while kill -0 $PPID; do sleep 0.1; done)");
  test::Desk desk;
  desk.send("test_agent_connection");
  ASSERT_TRUE(test::eventually([] { return files::exists(test::home() / "started"); }));
  desk.kill();
  const std::string started = files::read(test::home() / "started");
  const fs::path run_folder{text::trim(started)};
  // The kill gives the desk no chance to close the call: the record still says running and the
  // folder is still there, which is what the restart has to put right.
  EXPECT_EQ(last_call().status, CallStatus::Running);
  EXPECT_TRUE(files::exists(run_folder));
  desk.restart();
  const Json call = desk.call("get_agent_activity").at(0);
  EXPECT_EQ(call["status"], "interrupted");
  EXPECT_EQ(call["error_kind"], "interrupted");
  EXPECT_FALSE(files::exists(run_folder));

  // The interrupted call stays in the month's figures, moved from running to interrupted.
  const Json month = desk.call("get_usage_summary");
  ASSERT_EQ(month["runners"].size(), 1u) << json::write(month);
  EXPECT_EQ(month["runners"][0]["runner"], call["runner"]);
  EXPECT_EQ(month["runners"][0]["interrupted"], 1);
  EXPECT_EQ(month["runners"][0]["running"], 0);
}

TEST_F(RunnerSettings, StartUpRemovesWhatGeminiKeptOfTheCallsACrashCutShort) {
  const auto data = test::sandbox() / "data";
  const auto call = data / "scratch/call-1";
  files::make_folders(call);
  // As Gemini CLI keeps a project: the folder it was started in, and its transcript.
  const auto keep = [](std::string_view kept, std::string_view project, const fs::path& root) {
    // The path ends in a line break here, which must not keep it from being matched with a call's
    // folder.
    const auto folder = test::home() / ".gemini" / kept / project;
    files::make_folders(folder / "chats");
    files::write_whole(folder / ".project_root", root.string() + "\n");
    files::write_whole(folder / "chats/session-1.jsonl", "said");
  };
  keep("tmp", "call-1", call);
  keep("history", "call-1", call);
  keep("tmp", "mine", test::home() / "project");
  // `scratch-other` begins with the same letters as `scratch`, so comparing the paths as plain
  // text prefixes would wrongly remove this project.
  keep("tmp", "beside", data / "scratch-other/call-2");
  // Three folders go: the call's own in `scratch`, and its project under `tmp` and under
  // `history`.
  EXPECT_EQ(sweep_scratch(data), 3);
  EXPECT_THAT(files::names_in(test::home() / ".gemini/tmp"),
              UnorderedElementsAre("mine", "beside"));
  EXPECT_THAT(files::names_in(test::home() / ".gemini/history"), IsEmpty());
  EXPECT_THAT(files::names_in(data / "scratch"), IsEmpty());
}

// A call cut short leaves its socket folder in the temporary folder; only this desk's go.
TEST_F(RunnerSettings, StartUpRemovesTheSocketFoldersOfCallsACrashCutShort) {
  const auto data = test::sandbox() / "data";
  // Both calls have the same id, so only the scratch folder they belong to can tell their socket
  // folders apart.
  const auto ours = adapters::claude_sockets_folder(data / "scratch", "call-1");
  const auto others = adapters::claude_sockets_folder(data / "scratch-other", "call-1");
  for (const auto& folder : {ours, others}) files::make_folders(folder / "cc-socks-1000");
  EXPECT_EQ(sweep_scratch(data), 1);
  EXPECT_FALSE(fs::exists(ours));
  EXPECT_TRUE(fs::exists(others));

  // Under a temporary folder whose path is too long for Claude Code's sockets, a call's folder
  // goes to /tmp, and is swept there too.
  const auto deep = test::sandbox() / "tmp" / std::string(100, 'd');
  // This one folder name has 100 bytes, already more than the 64 that the whole path may have
  // below.
  files::make_folders(deep);
  // Set before the next folder is asked for, because the choice follows the variable's value at
  // that moment.
  test::set_env("TMPDIR", deep);
  const auto short_one = adapters::claude_sockets_folder(data / "scratch", "call-2");
  EXPECT_EQ(short_one.parent_path(), "/tmp");
  EXPECT_LE(short_one.native().size(), 64);
  files::make_folders(short_one / "cc-socks-1000");
  // The count is of this sweep alone; the folder removed by the first one is not counted again.
  EXPECT_EQ(sweep_scratch(data), 1);
  EXPECT_FALSE(fs::exists(short_one));
}

TEST_F(RunnerSettings, NoProgramOfACallOutlivesAKilledDesk) {
  test::Desk desk;
  start_a_call(desk);
  desk.kill();
  // The message is put together only if the wait fails, so it lists what was still running when
  // time ran out.
  EXPECT_TRUE(test::eventually([&] { return left_running().empty(); }, 2s))
      << text::join(left_running(), "\n");
  // Looked at only after every process has ended, since a tutor that is still cleaning up may not
  // have removed the file yet.
  EXPECT_FALSE(files::exists(test::home() / "secret")) << "the tutor was not let clean up";
}

TEST_F(RunnerSettings, AProgramThatLeftItsGroupIsEndedWithTheDesk) {
  test::Desk desk;
  test::allow_program("setsid");
  const auto [tutor, helper] = start_a_call(desk, "setsid sleep 600");
  // The helper's id can be written before `setsid` has taken effect. Until it leads its own
  // session it is still in the tutor's group, and the test would show no more than the one before.
  // The id stays the same, as `setsid` forks only when it already leads a group.
  ASSERT_TRUE(test::eventually([&] { return ::getsid(helper) == helper; }));
  desk.kill();
  EXPECT_TRUE(test::eventually([&] { return left_running().empty(); }, 2s))
      << text::join(left_running(), "\n");
}

TEST_F(RunnerSettings, AWatcherThatDiesIsReplacedAndEndsTheCallWithTheDesk) {
  test::Desk desk;
  start_a_call(desk);
  // The kernel keeps at most 15 bytes of a name in `comm`, and `vellacord-watch` has exactly 15,
  // so it can be compared whole.
  const pid_t first = watcher_of(desk);
  // What ends the desk by its name leaves its watcher be.
  EXPECT_EQ(text::trim(files::try_read(fmt::format("/proc/{}/comm", first)).value_or("")),
            "vellacord-watch");
  const auto is_watcher = [&](const test::Running& running) {
    return running.parent == desk.pid() && text::trim(running.command_line) == "vellacord-watch";
  };
  EXPECT_THAT(lists::filter(test::processes_of_this_test(), is_watcher),
              ElementsAre(Field(&test::Running::pid, first)));
  // A program of its own, carried in the desk's, which holds no copy of the desk's memory.
  EXPECT_THAT(fs::read_symlink(fmt::format("/proc/{}/exe", first)).string(),
              StartsWith("/memfd:vellacord-watch"));

  ::kill(first, SIGKILL);
  EXPECT_TRUE(test::eventually([&] {
    // Just after the signal the old watcher may still be listed, so one match is not enough: its
    // id must be a new one.
    const auto watchers = lists::filter(test::processes_of_this_test(), is_watcher);
    return watchers.size() == 1 && watchers[0].pid != first;
  })) << "no other watcher was started";
  // From here the replacement has to do the first watcher's work.
  desk.kill();
  EXPECT_TRUE(test::eventually([&] { return left_running().empty(); }, 2s))
      << text::join(left_running(), "\n");
  EXPECT_FALSE(files::exists(test::home() / "secret")) << "the tutor was not let clean up";
}

TEST_F(RunnerSettings, ADeskAloneInItsFolderCarriesItsHelpersAndEndsWhatItsKilledMinderLeft) {
  // As a release leaves it: the desk's one file, and nothing beside it.
  const auto alone = test::sandbox() / "alone";
  files::make_folders(alone);
  const auto program = alone / "vellacord-headless";
  // Copied away from the build folder, so that a helper program lying beside the desk there cannot
  // be used in place of the one it carries.
  fs::copy_file(test::build_folder() / "vellacord-headless", program);
  test::allow_program("setsid");
  test::Desk desk{{}, program};
  const auto [tutor, helper] = start_a_call(desk, "setsid sleep 600");
  ASSERT_TRUE(test::eventually([&] { return ::getsid(helper) == helper; }));
  // A forked copy of the desk would show the desk's own file as its program, whatever name it went
  // by.
  for (const auto& running : test::processes_of_this_test()) {
    if (running.pid != desk.pid()) {
      EXPECT_NE(running.program, program) << running.command_line << " is a fork of the desk";
    }
  }
  // Read before any signal, while the tutor still has the parent that started it.
  const pid_t minder = parent_of(tutor);
  EXPECT_THAT(fs::read_symlink(fmt::format("/proc/{}/exe", minder)).string(),
              StartsWith("/memfd:vellacord-mind"));
  // With the minder killed, the watcher must be there to end the call. The desk is stopped before
  // the minder is killed, so that it cannot answer that death in the moment before its own.
  ASSERT_NE(watcher_of(desk), 0);
  ::kill(desk.pid(), SIGSTOP);
  ::kill(minder, SIGKILL);
  desk.kill();
  EXPECT_TRUE(test::eventually([&] { return left_running().empty(); }, 3s))
      << text::join(left_running(), "\n");
  EXPECT_FALSE(files::exists(test::home() / "secret")) << "the tutor was not let clean up";
}

TEST_F(RunnerSettings, AWatcherThatEndsAtOnceIsStartedAFewTimesAndTheLearnerIsTold) {
  test::Desk desk;
  EXPECT_EQ(desk.call("get_app_state")["helpers_unavailable"], false);
  std::vector<pid_t> ended;
  // Gives a watcher not killed yet, or 0 while there is none. One that was just killed may still
  // be listed, so the ids in `ended` are passed over.
  const auto next_watcher = [&] {
    const auto watchers = helpers_of(desk, "vellacord-watch");
    return watchers.size() == 1 && !lists::contains(ended, watchers[0]) ? watchers[0] : 0;
  };
  // Each is killed as soon as it has started, as one that fails at once ends.
  while (ended.size() < 10) {
    // Set inside the polled condition, so it holds the id that ended the wait. If no new watcher
    // comes within three seconds, the desk has given up and the loop ends.
    pid_t watcher = 0;
    if (!test::eventually([&] { return (watcher = next_watcher()) != 0; }, 3s)) break;
    ::kill(watcher, SIGKILL);
    ended.push_back(watcher);
  }
  // Counts the first watcher too, so 2 to 4 means one to three replacements. A desk that never
  // gave up would reach the loop's bound of 10 and fail here.
  EXPECT_THAT(ended, SizeIs(AllOf(Ge(2u), Le(4u))));
  EXPECT_EQ(desk.call("get_app_state")["helpers_unavailable"], true);
}

TEST_F(RunnerSettings, AStoppedSpareMinderIsReplacedAndHoldsNoStart) {
  // The tutor fails at once, so each connection test is answered quickly unless starting the
  // program itself is held up.
  test::install_script("claude", "exit 1");
  test::Desk desk;
  desk.call("test_agent_connection");
  // A spare waits for the next start in the desk's own group, where no minded program is.
  const auto spare = [&] {
    // Minders of running programs have the same name and parent; only the group tells a spare from
    // them.
    const auto spares = lists::filter(helpers_of(desk, "vellacord-mind"),
                                      [&](pid_t pid) { return ::getpgid(pid) == desk.pid(); });
    return spares.empty() ? 0 : spares[0];
  };
  pid_t stopped = 0;
  // The id is kept from the same look that found it, so the process stopped below is the one whose
  // end is awaited later.
  ASSERT_TRUE(test::eventually([&] { return (stopped = spare()) != 0; }));
  ::kill(stopped, SIGSTOP);
  const auto asked = std::chrono::steady_clock::now();
  // `false` comes from the script's exit status. What matters is that an answer comes at all, and
  // soon, while the spare that was ready is stopped.
  EXPECT_EQ(desk.call("test_agent_connection")["ok"], false);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s);
  // The spare is told to go on afterwards in case it was kept, so that a failed check leaves no
  // stopped process behind.
  EXPECT_TRUE(test::eventually([&] { return !runs(stopped); })) << "the stopped spare was kept";
  ::kill(stopped, SIGCONT);
}

TEST_F(RunnerSettings, ADeskKilledWithItsWatcherLeavesNothingThatItStarted) {
  test::allow_program("setsid");
  // Three rounds: the helper in the tutor's group, the helper in a session of its own, and the
  // watcher seen to be gone before the desk is killed.
  for (const auto& [watcher_first, helper] :
       {std::pair{false, "sleep 600"}, {false, "setsid sleep 600"}, {true, "sleep 600"}}) {
    SCOPED_TRACE(fmt::format("{}the watcher first, a helper started by {}",
                             watcher_first ? "" : "not ", helper));
    // Made anew for each round, though the rounds share one home; `start_a_call` therefore clears
    // the old ids.
    test::Desk desk;
    start_a_call(desk, helper);
    const pid_t watcher = watcher_of(desk);
    // As `kill -9` of both would, or `killall -9` when they went by one name.
    ::kill(watcher, SIGKILL);
    // Waiting here gives the desk time to notice the loss. Without the wait the two are killed
    // almost together, with hardly any time for a replacement.
    if (watcher_first) {
      ASSERT_TRUE(test::eventually([&] { return !runs(watcher); }));
    }
    desk.kill();
    EXPECT_TRUE(test::eventually([&] { return left_running().empty(); }, 2s))
        << text::join(left_running(), "\n");
    EXPECT_FALSE(files::exists(test::home() / "secret")) << "the tutor was not let clean up";
  }
}

TEST_F(RunnerSettings, TheNextStartEndsWhatLeftItsGroupAndOnlyWhatThisDataStarted) {
  test::Desk desk;
  test::allow_program("setsid");
  const auto [tutor, helper] = start_a_call(desk, "setsid sleep 600");
  // Whatever minds the tutor in the desk's stead is killed with the desk and its watcher, all at
  // once: a desk still running would start another watcher, which would end the helper.
  const pid_t minder = parent_of(tutor);
  ASSERT_NE(minder, desk.pid());
  EXPECT_EQ(text::trim(files::try_read(fmt::format("/proc/{}/comm", minder)).value_or("")),
            "vellacord-mind");
  ::kill(desk.pid(), SIGSTOP);
  ::kill(watcher_of(desk), SIGKILL);
  ::kill(minder, SIGKILL);
  desk.kill();
  // This is the state that the restart has to find: the tutor has ended, while the helper, outside
  // its group, still runs with nobody to mind it.
  ASSERT_TRUE(test::eventually([&] { return !runs(tutor); }, 2s));
  EXPECT_TRUE(runs(helper));

  // A group whose first process is not the one written down belongs to someone else by now.
  const process::Child stranger{{"sleep", {"600"}}, {}};
  // The stranger's real id is both the file's name and in its second line, so a matching id alone
  // must not be enough to end a process.
  files::write_whole(test::Desk::data_folder() / "children" / std::to_string(stranger.pid()),
                     fmt::format("1 0\n{} 0\n", stranger.pid()));
  // A program of a desk of other data, which no longer runs either, is not this one's.
  const auto environment = files::try_read(fmt::format("/proc/{}/environ", helper)).value_or("");
  // Entries in `environ` are separated by zero bytes. The length is given because a plain literal
  // would be taken to end at that byte.
  const auto marks = lists::filter(text::split(environment, std::string_view{"\0", 1}),
                                   [](auto entry) { return entry.starts_with("VELLACORD_DESK="); });
  ASSERT_THAT(marks, SizeIs(1));
  std::string other_data{marks[0]};
  // `VELLACORD_DESK=` has 15 characters, so index 15 is the first of the value. A `0` becomes `1`
  // and anything else becomes `0`, so the value differs whatever it was, and keeps its length.
  other_data[15] = other_data[15] == '0' ? '1' : '0';
  // `env` becomes the `sleep` without a new process, so `other` goes on standing for the program
  // that carries the changed mark.
  const process::Child other{{"env", {other_data, "sleep", "600"}}, {}};
  desk.restart();
  EXPECT_TRUE(test::eventually([&] { return !runs(helper); })) << "the helper outlived the restart";
  // Asked without waiting, and only once the helper is gone: no status means that the process
  // still runs after the restart has ended what was its own.
  EXPECT_EQ(stranger.wait_for(0ms), std::nullopt);
  EXPECT_EQ(other.wait_for(0ms), std::nullopt);
}

TEST_F(RunnerSettings, StartUpFindsTheAgentsOfThisHomeOnly) {
  test::unset_env("VELLACORD_CLAUDE_BIN");
  test::unset_env("VELLACORD_CODEX_BIN");
  // A function, so that each check searches again and sees the files added since.
  const auto installed = [&] { return installed_runner(db, test::sandbox(), {}); };
  EXPECT_FALSE(installed().binary(ClaudeCli) || installed().binary(CodexCli));

  const auto claude = test::home() / ".local/bin/claude";
  files::make_folders(claude.parent_path());
  files::write_whole(claude, "");
  const std::string codex = test::install_script("codex", "true");
  // The stored path leads nowhere, so the search has to fall back on the installed script. It also
  // writes what it found back to the database, which is why the stored value is read last.
  db::set_config(db, "codex_bin", "/gone/codex");
  EXPECT_EQ(installed().claude_bin, claude);
  EXPECT_EQ(installed().codex_bin, codex);
  EXPECT_EQ(db::get_config(db, "codex_bin"), codex);
}

TEST_F(RunnerSettings, ASelectionIsUsedAtOnceAndAfterARestart) {
  // Answers only if its first word is `m1`, so a successful test proves that the chosen model took
  // the place of `{model}`.
  test::install_script("tutor", R"([ "$1" = m1 ] && echo ' PONG')");
  test::Desk desk;
  desk.call("select_runner", choice("custom-cli", "m1", "tutor {model}"));
  EXPECT_EQ(desk.call("test_agent_connection")["detail"],
            "Connection and selected model verified.");
  // The runner was chosen by its id, `custom-cli`, but is stored under the short spelling.
  EXPECT_EQ(db::get_config(db, "agent"), "custom");
  EXPECT_EQ(desk.call("list_agent_runners")[0]["saved_model"], "opus");

  const std::pair<Json, std::string> refused[]{
      {choice("nobody", "m2"), "unknown runner"},
      {choice("groq", ""), "enter a valid model ID"},
      {choice("claude", "--dangerously-skip-permissions"), "enter a valid model ID"},
      {choice("custom", "m2"), "agent binary not found"},
      {choice("ollama", "m2"),
       "provider API error: Ollama is not running. Start it under On this machine."}};
  for (const auto& [args, text] : refused) EXPECT_EQ(desk.rejection("select_runner", args), text);

  // None of the refused choices may have been saved: the test succeeds after the restart only if
  // the custom command and `m1` are still the selection.
  desk.restart();
  EXPECT_EQ(desk.call("test_agent_connection")["ok"], true);
  EXPECT_EQ(last_call().purpose, "connection-test");

  // A runner whose program this computer lacks is named, with its program and where to choose.
  EXPECT_EQ(desk.call("test_agent_connection", {{"agent", "gemini-cli"}})["detail"],
            "agent binary not found: Gemini CLI runs `gemini`, which is not on this computer's "
            "search path. Install it, or choose another tutor under Settings → Tutor.");
}

TEST_F(RunnerSettings, AStoredModelThatWouldPassForAnOptionIsNotSent) {
  // Fails on a first word that begins with a dash, so success shows that the stored `--yolo` was
  // not passed on.
  test::install_script("tutor", R"(case "$1" in -*) exit 1;; esac; echo ' PONG')");
  db::set_config(db, "agent", "custom");
  db::set_config(db, "custom_agent_bin", "tutor {model}");
  // Planted straight in the database, both as the general model and as this runner's own, since
  // selecting such a name through the desk is refused.
  test::store_setting(db, "model", "--yolo");
  test::store_setting(db, "model_custom-cli", "--yolo");
  db::set_config(db, "runner_setup_groq-api",
                 R"({"runner": "groq-api", "models": ["-x", "m1"], "custom_command": ""})");
  test::Desk desk;
  EXPECT_EQ(desk.call("get_app_state")["model"], "opus");
  EXPECT_EQ(desk.call("test_agent_connection")["ok"], true);
  // Only the bad name is dropped from the stored list; `m1`, which came after it, is kept.
  EXPECT_EQ(desk.call("get_runner_configuration", {{"runner", "groq"}})["models"],
            Json::array({"m1"}));
}

TEST_F(RunnerSettings, AFailedConnectionTestIsAnAnswerWithAdvice) {
  test::Desk desk;
  // The first two are known by what they print as errors. The third ends well but prints the wrong
  // answer, and the fourth is not recognised, so its status and message are passed on as they are.
  const std::tuple<std::string, std::string, std::string> cases[]{
      {"claude", "echo \"Unknown option '--safe-mode'\" >&2; exit 1", "Update Claude Code"},
      {"gemini", "echo ProjectIdRequiredError >&2; exit 1", "requires a Google Cloud project"},
      {"gemini", R"(echo '{"status":"ok"}')", "did not return the expected"},
      {"codex", "echo broken >&2; exit 4", "agent exited with status 4: broken"}};
  for (const auto& [agent, script, advice] : cases) {
    test::install_script(agent, script);
    const Json result = desk.call("test_agent_connection", {{"agent", agent}});
    EXPECT_EQ(result["ok"], false);
    EXPECT_THAT(json::text_at(result, "/detail"), Optional(HasSubstr(advice)));
  }
  // Only a runner that does not exist is a rejection; a tutor that fails gives an answer with `ok`
  // false.
  EXPECT_EQ(desk.rejection("test_agent_connection", {{"agent", "x"}}), "unknown runner: x");

  // A custom command not typed yet starts nothing, and is no failed call; one that names a
  // program this computer lacks still is.
  const auto counted = calls().size();
  for (const auto* blank : {"", " \t "}) {
    const Json untyped =
        desk.call("test_agent_connection", {{"agent", "custom-cli"}, {"customBin", blank}});
    EXPECT_EQ(untyped["ok"], false);
    EXPECT_EQ(untyped["detail"],
              "No command is given for Custom CLI. Type the command that starts your agent, then "
              "test again.");
  }
  EXPECT_EQ(calls().size(), counted);
  const Json missing =
      desk.call("test_agent_connection", {{"agent", "custom-cli"}, {"customBin", "nobody-here"}});
  EXPECT_THAT(json::text_at(missing, "/detail"), Optional(HasSubstr("agent binary not found")));
  // The blank commands left the count as it was, while the missing program is recorded as one more
  // call.
  EXPECT_EQ(calls().size(), counted + 1);
}

TEST_F(RunnerSettings, ASetupIsCheckedTidiedAndDecidesAvailability) {
  test::Desk desk;
  // Gemini becomes available once its program is found, but the `tutor` program counts for nothing
  // until a custom command names it.
  EXPECT_THAT(available(desk), IsEmpty());
  test::install_script("tutor", "true");
  test::install_script("gemini", "true");
  desk.call("select_runner", choice("custom", "m1", "tutor"));
  EXPECT_THAT(available(desk), ElementsAre("gemini-cli", "custom-cli"));
  const Json custom = {{"runner", "custom"}};
  EXPECT_EQ(desk.call("get_runner_configuration", custom),
            setup("custom-cli", {"m1"}, "tutor")["configuration"]);

  const auto* save = "save_runner_configuration";
  // The second `a` is dropped and the first keeps its place. `B` stays because case matters, and
  // the command `x` is dropped because this runner takes none.
  EXPECT_EQ(desk.call(save, setup("groq-api", {"a", "b", "a", "B"}, "x")),
            setup("groq-api", {"a", "b", "B"})["configuration"]);
  for (const auto& models : {Texts{""}, Texts(101, "a")}) {
    EXPECT_EQ(desk.rejection(save, setup("groq-api", models)),
              "Save at most 100 valid model IDs per runner.");
  }
  EXPECT_EQ(desk.rejection(save, setup("custom-cli", {}, std::string(4097, 'x'))),
            "Custom command is too long.");
  EXPECT_THAT(desk.rejection(save, setup("custom-cli", {}, "a 'b")), EndsWith("unclosed quote"));
  // An empty command makes the custom runner unavailable again, although the `tutor` program is
  // still installed.
  desk.call(save, setup("custom-cli", {}));
  EXPECT_THAT(available(desk), ElementsAre("gemini-cli"));

  // A stored setup that lacks its fields is reported, not taken for a runner without a setup.
  db::set_config(db, "runner_setup_custom-cli", "{}");
  EXPECT_THAT(desk.rejection("get_runner_configuration", custom),
              StartsWith("could not read runner setup: "));
}

TEST_F(RunnerSettings, ThePolicyIsCheckedAndKept) {
  test::Desk desk;
  // The agent is passed as JSON so that it can be null, for no fallback.
  const auto policy = [](Json agent, std::string model, double budget) {
    return Json{
        {"policy",
         {{"fallback_agent", agent}, {"fallback_model", model}, {"monthly_budget_usd", budget}}}};
  };
  EXPECT_EQ(desk.call("get_agent_policy"), policy(nullptr, "default", 0)["policy"]);
  desk.call("set_agent_policy", policy("groq", "m1", 25));
  EXPECT_EQ(desk.rejection("set_agent_policy", policy(nullptr, "", 1'000'000.01)),
            "invalid monthly budget");
  EXPECT_EQ(desk.rejection("set_agent_policy", policy("groq", "", 1)),
            "invalid fallback runner or model");
  // Neither refusal may have saved a part of its policy, so the first one comes back whole.
  EXPECT_EQ(desk.call("get_agent_policy"), policy("groq", "m1", 25)["policy"]);
  EXPECT_EQ(db::get_config(db, "agent_budget_monthly_usd"), "25");

  EXPECT_EQ(desk.call("get_openrouter_free_only"), true);
  desk.call("set_openrouter_free_only", {{"freeOnly", false}});
  EXPECT_EQ(desk.call("get_openrouter_free_only"), false);
  EXPECT_EQ(desk.rejection("acknowledge_unknown_costs", {{"ids", Json::array()}}),
            "There is no call of unknown cost to accept.");
}

TEST_F(RunnerSettings, TheSettingsSayWhereKeysAreKept) {
  // Each use starts a new desk, so the second one finds the file that was written in between.
  const auto store = [] { return test::Desk{}.call("get_secret_store"); };
  EXPECT_EQ(store(), Json({{"kind", "secret-service"},
                           {"label", "the desktop's secret service"},
                           {"asking", false}}));
  // Keys that no keyring could take stay in the profile, and the settings say so.
  files::write_whole(test::Desk::data_folder() / "secrets.json", R"({"groq_api_key": "gk"})");
  EXPECT_EQ(store(), Json({{"kind", "profile-file"},
                           {"label", "a private file in your profile"},
                           {"asking", false}}));
}

TEST_F(RunnerSettings, ASavedKeyIsUsedForTheNextListing) {
  const test::Keyring keyring;
  Loopback groq{[](const auto&) { return Loopback::Reply{.body = "{}"}; }};
  // Set before the desk starts, because a process gets its environment when it is started.
  test::set_env("VELLACORD_GROQ_ORIGIN", groq.origin());
  test::Desk desk;
  for (const std::string key : {"first", "second"}) {
    // The space before the key must be gone from the header. The second round asks with `refresh`
    // off and still has to reach the server, since a listing fetched with the first key may not
    // stand in for it.
    desk.call("set_runner_key", {{"runner", "groq"}, {"value", " " + key}});
    desk.call("get_runner_models", {{"runner", "groq"}, {"refresh", false}});
    EXPECT_EQ(groq.requests().back().headers["authorization"], "Bearer " + key);
  }
  desk.call("set_deepseek_api_key", {{"key", "dk-0451"}});
  EXPECT_THAT(available(desk), ElementsAre("deepseek-api", "groq-api"));

  EXPECT_EQ(desk.rejection("set_deepseek_api_key", {{"key", "a\nb"}}), "invalid API key");
  // Spaces around a key are forgiven, but a line break is refused even at the very end.
  EXPECT_EQ(desk.rejection("set_runner_key", {{"runner", "groq"}, {"value", "a\n"}}),
            "invalid API key");
  EXPECT_EQ(desk.rejection("set_runner_key", {{"runner", "ollama"}, {"value", "a"}}),
            "this runner does not use an API key");
  // The refused key did not replace the one saved before it.
  EXPECT_EQ(keyring.find("deepseek_api_key"), "dk-0451");
}

}  // namespace
}  // namespace reva::agents
