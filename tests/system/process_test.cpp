#include "system/processes/process.hpp"

#include <csignal>
#include <thread>

#include <fmt/core.h>
#include <gmock/gmock.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/incoming.hpp"
#include "base/secrets.hpp"
#include "base/text.hpp"
#include "support/sandbox.hpp"
#include "system/processes/ending.hpp"
#include "system/processes/group_watcher.hpp"
#include "system/processes/minder.hpp"

namespace reva::process {
namespace {

using namespace std::chrono_literals;
using test::error_of;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

Command shell(std::string script) { return {"sh", {"-c", std::move(script)}, test::sandbox()}; }

/// The minder that waits for the next program: the one minder of this process's, which minds none.
std::optional<pid_t> waiting_minder() {
  std::vector<pid_t> minders;
  std::vector<pid_t> parents;
  for_each_process([&](pid_t pid, const Status& status) {
    if (!status.runs()) return;
    parents.push_back(status.parent);
    const auto name = files::try_read(fmt::format("/proc/{}/comm", pid)).value_or("");
    if (status.parent == ::getpid() && text::trim(name) == minder_name) minders.push_back(pid);
  });
  if (minders.size() != 1 || std::ranges::find(parents, minders[0]) != parents.end()) return {};
  return minders[0];
}

/// Whether the process whose id a script printed has ended, reaped or not.
bool has_ended(std::string_view pid) {
  test::allow_program("ps");
  return test::eventually([&] {
    const auto state = run({"ps", {"-o", "stat=", "-p", text::trimmed(pid)}}).output;
    return text::is_blank(state) || state.contains('Z');
  });
}

TEST(Process, PumpsInputAndBothOutputsTogether) {
  const std::string input(1 << 20, 'x');
  const auto captured = run(shell("head -c 300000 /dev/zero >&2; cat; exit 3"), {.input = input});
  EXPECT_TRUE(captured.output == input);
  EXPECT_EQ(captured.errors.size(), 300'000);
  EXPECT_EQ(captured.status, 3);

  EXPECT_EQ(run(shell("echo unread"), {.input = input}).output, "unread\n");
  EXPECT_EQ(run(shell("kill -PIPE $$")).status, -1);
}

TEST(Process, ReportsCompleteLines) {
  std::vector<std::string> lines;
  run(shell(R"(printf 'a\r\n\377\nrest')"),
      {.on_line = [&](std::string_view line) { lines.emplace_back(line); }});
  EXPECT_THAT(lines, ElementsAre("a\r", "\uFFFD"));
}

TEST(Process, NoEndingLeavesTheGroupBehind) {
  constexpr auto leaves_a_sleeper = "sleep 600 >/dev/null 2>&1 & echo $!;";
  EXPECT_TRUE(has_ended(run(shell(leaves_a_sleeper)).output));

  std::string sleeper;
  std::stop_source source;
  RunOptions options{.limit = 2s, .on_line = [&](std::string_view line) { sleeper = line; }};
  const auto hangs = shell(std::string{leaves_a_sleeper} + "sleep 600");
  EXPECT_EQ(error_of([&] { run(hangs, options); }), "timed out after 2s");
  EXPECT_TRUE(has_ended(sleeper));

  options = {.limit = 1h,
             .on_line = [&](std::string_view line) { sleeper = line, source.request_stop(); },
             .stop = source.get_token()};
  EXPECT_THROW(run(hangs, options), Stopped);
  EXPECT_TRUE(has_ended(sleeper));
}

TEST(Process, OnlyAChildsGroupIsSignalled) {
  // The desk's own group and every process there is are never asked anything.
  for (const pid_t group : {-1, 0, 1}) EXPECT_FALSE(signal_group(group, 0)) << group;

  bool sent = false;
  const auto ended = run(shell("echo $$; exec sleep 600"), {.on_line = [&](std::string_view line) {
                           sent = signal_group(*text::parse<pid_t>(text::trimmed(line)), SIGTERM);
                         }});
  EXPECT_TRUE(sent);
  EXPECT_EQ(ended.status, -1);
}

TEST(Process, AnEndedChildMayCleanUpFirstAndIsKilledIfItWillNot) {
  const auto secret = test::sandbox() / "secret";
  // The shell's trap runs once the sleeper it waits for has been signalled too.
  const auto cleans_up = shell(
      fmt::format("trap 'rm \"{0}\"; exit 0' TERM; echo x >'{0}'; echo ready; sleep 600 & wait",
                  secret.string()));
  std::stop_source source;
  const RunOptions stopped{.on_line = [&](std::string_view) { source.request_stop(); },
                           .stop = source.get_token()};
  EXPECT_THROW(run(cleans_up, stopped), Stopped);
  EXPECT_FALSE(files::exists(secret));

  const auto started = std::chrono::steady_clock::now();
  const auto deaf = shell("trap '' TERM; echo $$; while :; do sleep 0.05; done");
  std::string pid;
  const RunOptions timed_out{.limit = 1s, .on_line = [&](std::string_view line) { pid = line; }};
  EXPECT_EQ(error_of([&] { run(deaf, timed_out); }), "timed out after 1s");
  EXPECT_TRUE(has_ended(pid));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1s + ending_grace + 1s);
}

TEST(Process, EveryProcessOfTheGroupHasTheGrace) {
  const auto secret = test::sandbox() / "helper-secret";
  // The first process ends at once; its helper takes a moment to clean up, and is let finish.
  const auto helper = fmt::format(
      "(trap 'sleep 0.3; rm \"{0}\"; exit 0' TERM; echo x >'{0}'; while :; do sleep 0.05; done) &",
      secret.string());
  {
    const Child child{shell(helper + " trap 'exit 0' TERM; sleep 600 & wait"), {}};
    ASSERT_TRUE(test::eventually([&] { return files::exists(secret); }));
  }
  EXPECT_FALSE(files::exists(secret)) << "the helper was killed before it had cleaned up";

  // One whose first process had already ended is let clean up too.
  {
    const Child child{shell(helper + " echo started"), {}};
    ASSERT_TRUE(test::eventually([&] { return files::exists(secret); }));
    ASSERT_TRUE(child.wait_for(5s));
  }
  EXPECT_FALSE(files::exists(secret)) << "a helper left alone was killed before it had cleaned up";
}

TEST(Process, WhatLeftTheGroupEndsWithTheChild) {
  test::allow_program("setsid");
  const auto said = test::sandbox() / "helper";
  const auto leaves = shell(fmt::format(
      "setsid sh -c 'echo $$ >\"{}\"; exec sleep 600' >/dev/null 2>&1 & sleep 600", said.string()));
  std::string helper;
  {
    const Child child{leaves, {}};
    ASSERT_TRUE(test::eventually([&] {
      helper = files::try_read(said).value_or("");
      return helper.ends_with('\n');
    }));
    ASSERT_NE(::getpgid(std::stoi(helper)), child.pid()) << "the helper did not leave the group";
  }
  EXPECT_TRUE(has_ended(helper)) << "the helper outlived its child";
}

// Its minder adopted it, and ends it by the one rule, though it carries no mark and left the group.
TEST(Process, WhatLeftBothItsGroupAndItsMarksEndsWithTheChild) {
  for (const auto* program : {"setsid", "env"}) test::allow_program(program);
  const auto said = test::sandbox() / "helper";
  const auto asked = test::sandbox() / "asked";
  for (const auto* unmarked : {"env -u VELLACORD_CHILD -u VELLACORD_DESK", "env -i"}) {
    for (const auto* then : {"sleep 600", "exit 0"}) {
      SCOPED_TRACE(fmt::format("{}, then {}", unmarked, then));
      fs::remove(said);
      fs::remove(asked);
      const auto leaves = shell(fmt::format(
          "setsid {} /bin/sh -c 'echo $$ >helper; trap \"echo asked >asked; exit\" TERM; "
          "while :; do /bin/sleep 0.05; done' >/dev/null 2>&1 & {}",
          unmarked, then));
      std::string helper;
      {
        const Child child{leaves, {}};
        ASSERT_TRUE(test::eventually([&] {
          helper = files::try_read(said).value_or("");
          return helper.ends_with('\n');
        }));
        ASSERT_NE(::getpgid(std::stoi(helper)), child.pid())
            << "the helper did not leave the group";
      }
      EXPECT_TRUE(has_ended(helper)) << "the helper outlived its child";
      // Found once its program had gone, it was asked all the same, not only killed.
      EXPECT_TRUE(files::exists(asked)) << "the helper had no chance to clean up";
      ::kill(std::stoi(helper), SIGKILL);
    }
  }
}

TEST(Process, WhatTheSystemSaysOfAProcessIsReadWhateverItsName) {
  const auto self = status_of(::getpid());
  ASSERT_TRUE(self);
  EXPECT_EQ(self->parent, ::getppid());
  EXPECT_EQ(self->group, ::getpgrp());
  EXPECT_EQ(self->state, 'R');
  // A name may hold spaces, digits and the parenthesis that ends it.
  const auto named = test::sandbox() / "a) 7 7 (b";
  fs::copy_file("/bin/sleep", named);
  const Child child{{named.string(), {"600"}}, {}};
  ASSERT_TRUE(test::eventually([&] {
    const auto status = status_of(child.pid());
    return status && status->group == child.pid() && status->started > self->started;
  }));
  EXPECT_FALSE(process::has_ended(child.pid()));
}

// Its first thread waits to be reaped while another is still in the middle of its work, as a desk
// killed mid-write is.
TEST(Process, AProcessRunsWhileAnyOfItsThreadsDoes) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::thread{[] {
      std::this_thread::sleep_for(300ms);
      ::_exit(0);
    }}.detach();
    // Ends this thread alone.
    ::syscall(SYS_exit, 0);
  }
  ASSERT_TRUE(test::eventually([&] {
    const auto status = status_of(pid);
    return status && status->state == 'Z';
  }));
  EXPECT_FALSE(process::has_ended(pid)) << "a thread of it still runs";
  EXPECT_TRUE(test::eventually([&] { return process::has_ended(pid); }));
  ::waitpid(pid, nullptr, 0);
}

TEST(Process, WorkBesideTheChildRunsOnceWhileItRuns) {
  // The child can only end after the work beside it has run.
  const auto mark = test::sandbox() / "started";
  int calls = 0;
  const auto waits =
      shell(fmt::format("until [ -e '{}' ]; do sleep 0.01; done; echo ended", mark.string()));
  const RunOptions beside{.limit = 10s, .on_start = [&] {
                            ++calls;
                            files::write_whole(mark, "");
                          }};
  EXPECT_EQ(run(waits, beside).output, "ended\n");
  EXPECT_EQ(calls, 1);

  // What the work throws ends the run, and leaves nothing of the child.
  const auto pid_file = test::sandbox() / "pid";
  const auto sleeps = shell(fmt::format("echo $$ >'{}'; sleep 600", pid_file.string()));
  std::string pid;
  const RunOptions failing{.on_start = [&] {
    test::eventually([&] {
      pid = files::try_read(pid_file).value_or("");
      return pid.ends_with('\n');
    });
    throw Refusal("the work beside failed");
  }};
  EXPECT_EQ(error_of([&] { run(sleeps, failing); }), "the work beside failed");
  EXPECT_TRUE(has_ended(pid));
}

TEST(Process, OutputIsCappedExactly) {
  const RunOptions capped{.max_stream_bytes = 10'000};
  EXPECT_TRUE(run(shell("head -c 10000 /dev/zero"), capped).ok());
  EXPECT_EQ(error_of([&] { run(shell("head -c 10001 /dev/zero >&2"), capped); }),
            "output exceeded 10000 bytes");
}

TEST(Process, WhatCannotStartIsACleanError) {
  EXPECT_THAT(error_of([] { run({"no-such-program"}); }), HasSubstr("os error 2"));
  EXPECT_THAT(error_of([] { run({"true", {std::string{"a\0b", 3}}}); }), HasSubstr("nul byte"));
  EXPECT_THAT(error_of([] { run({"true", {std::string(4 << 20, 'x')}}); }), HasSubstr("too long"));
}

TEST(Process, TheEnvironmentCanBeChangedOrEmptied) {
  auto command = shell("echo ${TZ-unset} ${HOME-unset} $ADDED");
  command.environment = {{"HOME", std::nullopt}, {"ADDED", "new"}};
  EXPECT_EQ(run(command).output, "UTC unset new\n");
  command.inherit_environment = false;
  EXPECT_EQ(run(command).output, "unset unset new\n");
}

TEST(Process, WhatAChildIsHandedOfASecretIsKnownFromItsStart) {
  const auto said = [](std::string_view text) { return incoming::work(text); };
  const std::string inherited = "Gm7-inherited-Kq2";
  test::set_env("GEMINI_API_KEY", inherited);
  test::set_env("SSH_AUTH_SOCK", "/run/agent-Pw4/socket.Lm8");
  auto command = shell("echo $CLAUDE_CODE_OAUTH_TOKEN $GEMINI_API_KEY $ALL_PROXY $SSH_AUTH_SOCK");
  command.environment = {{"CLAUDE_CODE_OAUTH_TOKEN", "sk-ant-oat01-Zr5Qm"},
                         {"npm_config__authToken", "npm_Hv3Xq9Lp"},
                         {"ALL_PROXY", "socks5h://learner:Wq8-pz9Lk@127.0.0.1:1080"},
                         {"VELLACORD_LESSON", "study-3f2a9c1e7b"}};
  EXPECT_EQ(said(run(command).output),
            "*** *** socks5h://learner:***@127.0.0.1:1080 /run/agent-Pw4/socket.Lm8\n");
  EXPECT_EQ(said("npm_Hv3Xq9Lp, but study-3f2a9c1e7b"), "***, but study-3f2a9c1e7b");

  // And what its own arguments hand it as an option that names a secret.
  auto options = shell("echo \"$1 $2 $4\"");
  options.args.insert(options.args.end(), {"tutor", "--api-key", "Ak4-child-Lm9",
                                           "--token=Tk3-child-Pv6", "--model=Md2-child-Qx5"});
  EXPECT_EQ(said(run(options).output), "--api-key *** --model=Md2-child-Qx5\n");
}

TEST(Process, AChildIsItsProgramAndEndsAsItDid) {
  const auto said = test::sandbox() / "pid";
  const std::pair<std::string, int> endings[] = {
      {"exit 3", 3},
      {"kill -KILL $$", -1},
      // What the whole group is sent ends only what does not take it.
      {"trap 'exit 4' INT; kill -INT 0; sleep 5", 4},
      {"trap 'exit 5' TERM; kill -TERM 0; sleep 5", 5},
  };
  for (const auto& [script, code] : endings) {
    SCOPED_TRACE(script);
    const Child child{shell(fmt::format("echo $$ >'{}'; {}", said.string(), script)), {}};
    EXPECT_EQ(child.wait_for(5s), code);
    EXPECT_EQ(text::trim(files::try_read(said).value_or("")), std::to_string(child.pid()));
  }
  const Child running{{"sleep", {"5"}}, {}};
  EXPECT_EQ(::getpgid(running.pid()), running.pid()) << "it does not lead its group";
}

/// The processes of this test's that have ended and wait to be reaped.
std::vector<std::string> zombies() {
  std::vector<std::string> found;
  for (const auto& name : files::names_in("/proc")) {
    const auto stat = files::try_read(fmt::format("/proc/{}/stat", name)).value_or("");
    if (!stat.contains(')')) continue;
    const auto fields = text::words(std::string_view{stat}.substr(stat.rfind(')') + 1));
    if (fields.size() > 1 && fields[0] == "Z" && fields[1] == std::to_string(::getpid())) {
      found.push_back(stat);
    }
  }
  return found;
}

TEST(Process, AChildKeptAfterItsProgramEndedLeavesNothingUnreaped) {
  const Child child{shell("sleep 600 >/dev/null 2>&1 & exit 7"), {}};
  ASSERT_EQ(child.wait_for(5s), 7);
  EXPECT_TRUE(test::eventually([] { return zombies().empty(); }, 2s))
      << text::join(zombies(), "\n");
  EXPECT_EQ(child.wait_for(0ms), 7) << "the status was lost once it was reaped";
  EXPECT_EQ(::getpgid(child.pid()), -1) << "the program itself was left unreaped";
}

TEST(Process, AReleasedChildLeavesNothingOnceItsProgramEnds) {
  Child child{shell("sleep 0.2"), {}};
  const auto stat = files::try_read(fmt::format("/proc/{}/stat", child.pid())).value_or("");
  const auto fields = text::words(std::string_view{stat}.substr(stat.rfind(')') + 1));
  ASSERT_GT(fields.size(), 1u);
  const pid_t minder = std::stoi(std::string{fields[1]});
  ASSERT_NE(minder, ::getpid());
  const pid_t pid = child.release();
  // Each look reaps what of it has ended.
  EXPECT_TRUE(test::eventually([&] { return !is_running(pid) && !is_running(minder); }, 5s));
  EXPECT_THAT(zombies(), IsEmpty());
}

TEST(Process, AMinderThatDiesAsItTakesAStartIsReplaced) {
  EXPECT_EQ(run(shell("exit 0")).status, 0);
  for (int round = 0; round < 3; ++round) {
    pid_t spare = 0;
    ASSERT_TRUE(test::eventually([&] { return (spare = waiting_minder().value_or(0)) > 0; }));
    // It takes the start and dies before it answers, as one killed meanwhile does.
    ::kill(spare, SIGSTOP);
    const std::jthread killer{[spare] {
      std::this_thread::sleep_for(200ms);
      ::kill(spare, SIGKILL);
    }};
    EXPECT_EQ(run(shell("echo started")).output, "started\n") << "round " << round;
  }
}

TEST(Watcher, IsReplacedAtOnceThenAfterPausesAndAgainLongAfterTheDeskWentOnWithoutIt) {
  using std::chrono::minutes;
  // By the number of its ends in a row soon after its start.
  const std::pair<int, std::chrono::milliseconds> delays[]{
      {1, 0ms},        {2, 500ms},      {3, 1s},           {4, minutes{1}},
      {5, minutes{2}}, {6, minutes{4}}, {10, minutes{60}}, {1000, minutes{60}}};
  for (const auto& [quick_ends, delay] : delays) {
    EXPECT_EQ(watcher_restart_delay(quick_ends), delay) << quick_ends;
  }
}

TEST(Programs, NodeVersionsSortByNumberOrByName) {
  const auto versions = test::home() / ".nvm/versions/node";
  for (const auto* name : {"v18.20.1", "v22.12.0", "v22.9.1", "current"}) {
    files::make_folders(versions / name);
  }
  const auto found = [&](NodeOrder order) {
    std::vector<std::string> names;
    for (const auto& folder : search_dirs_by(order)) {
      const auto version = folder.parent_path();
      if (version.parent_path() == versions) names.push_back(version.filename());
    }
    return names;
  };
  EXPECT_THAT(found(NodeOrder::ByVersion),
              ElementsAre("v22.12.0", "v22.9.1", "v18.20.1", "current"));
  EXPECT_THAT(found(NodeOrder::ByName), ElementsAre("v22.9.1", "v22.12.0", "v18.20.1", "current"));
}

TEST(Programs, OnlyExecutableFilesResolve) {
  const auto folder = test::home() / ".local/bin";
  files::make_folders(folder / "folder");
  files::write_whole(folder / "plain", "");
  files::write_whole(folder / "tool", "", files::executable);
  EXPECT_EQ(resolve("tool"), (folder / "tool").string());
  EXPECT_EQ(resolve((folder / "folder/../tool").string()), (folder / "tool").string());
  for (const auto* name : {"plain", "folder", ""}) EXPECT_EQ(resolve(name), std::nullopt) << name;
}

}  // namespace
}  // namespace reva::process
