#include <future>

#include <gmock/gmock.h>

#include "app/setup.hpp"
#include "base/error.hpp"
#include "base/text.hpp"
#include "commands/table.hpp"
#include "commands/wire.hpp"
#include "support/desk.hpp"
#include "support/events.hpp"
#include "support/headless_desktop.hpp"

namespace reva::commands {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::HasSubstr;

std::string repeat(AppState&, const std::string& word, std::uint32_t times,
                   std::optional<std::string> ending) {
  if (word.empty()) throw Refusal("Say a word.");
  return fmt::format("{} x{}{}", word, times, ending.value_or(""));
}

std::size_t measure(const RawRequest& request) { return request.body.value_or("").size(); }

struct Tally {
  std::uint32_t count = 0;
};
BOOST_DESCRIBE_STRUCT(Tally, (), (count))

inline constexpr Event<Tally> tallied{"test:tallied"};
inline constexpr Event<void> poked{"test:poked"};

void dawdle(std::stop_token stop) {
  if (!sleep_for(stop, 1h)) throw Stopped();
}

class Dispatch : public testing::Test {
 protected:
  Dispatch() {
    table.sync("repeat", repeat, {"word", "times", "ending"});
    table.sync("measure", measure);
    table.async("dawdle", dawdle);
  }

  std::future<std::string> send(std::string_view command, std::string_view rest = R"("args":{})") {
    auto request =
        wire::read_request(fmt::format(R"({{"id":1,"command":"{}",{}}})", command, rest));
    const auto promise = std::make_shared<std::promise<std::string>>();
    table.dispatch(*state, request.call.value(), [promise](const Answer& answer) {
      promise->set_value(answer ? *answer : "rejected: " + answer.error());
    });
    return promise->get_future();
  }

  std::string repeat_with(std::string_view args) {
    return send("repeat", fmt::format(R"("args":{})", args)).get();
  }

  Table table;
  test::RecordedEvents events;
  test::HeadlessDesktop desktop{events};
  std::unique_ptr<AppState> state = app::setup({.debug_day = true}, desktop);
};

TEST_F(Dispatch, ReadsArgumentsByKeyAndPassesTextsOnUnchanged) {
  EXPECT_EQ(repeat_with(R"({"times":4294967295,"word":"a","extra":1})"), R"("a x4294967295")");
  EXPECT_EQ(repeat_with(R"({"times":0,"word":"a","ending":"!"})"), R"("a x0!")");
  EXPECT_EQ(repeat_with(R"({"times":0,"word":"","ending":null})"), "rejected: Say a word.");
  EXPECT_EQ(send("measure", R"("body":"AAEC")").get(), "3");
  EXPECT_EQ(send("Repeat").get(), "rejected: Command Repeat not found");
}

TEST_F(Dispatch, NamesTheFirstBadArgumentAndTheCommand) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"{}", "word"},
      {"[]", "word"},
      {R"({"word":null,"times":"x"})", "word"},
      {R"({"word":"a","times":3.0})", "times"},
      {R"({"word":"a","times":4294967296})", "times"},
      {R"({"word":"a","times":1,"ending":7})", "ending"},
      {R"({"word":"a","times":1,"times":2})", "times"}};
  for (const auto& [args, key] : cases) {
    EXPECT_THAT(repeat_with(args), HasSubstr(fmt::format("`{}` for command `repeat`", key)));
  }
  EXPECT_THAT(send("repeat", R"("body":"")").get(), HasSubstr("the call carried bytes"));
}

TEST_F(Dispatch, ASlowCommandDelaysNoOtherAndIsAnsweredAtQuit) {
  auto slow = send("dawdle");
  EXPECT_EQ(repeat_with(R"({"word":"a","times":1})"), R"("a x1")");
  EXPECT_EQ(slow.wait_for(0s), std::future_status::timeout);

  state->tasks.stop_and_join();
  EXPECT_EQ(slow.get(), "rejected: The work was stopped.");
  EXPECT_EQ(send("dawdle").get(), "rejected: The work was stopped.");
}

TEST_F(Dispatch, DescribesItsCommandsToTheInterface) {
  EXPECT_THAT(table.typescript(),
              HasSubstr("repeat: { args: { word: string; times: number; ending?: string | null; }; "
                        "reply: string };"));
}

TEST_F(Dispatch, DescribesItsEventsToTheInterfaceOnceEach) {
  table.event(tallied);
  table.event(poked);
  EXPECT_THAT(table.typescript(), HasSubstr("export interface Events {\n  'test:poked': null;\n"
                                            "  'test:tallied': Tally;\n}"));
  EXPECT_THAT(table.typescript(), HasSubstr("export interface Tally {\n  count: number;\n}"));
  EXPECT_THROW(table.event(poked), std::logic_error);
}

// What the check of the tests' reach compares against.
TEST_F(Dispatch, ListsItsCommandsAndEventsByName) {
  table.event(tallied);
  table.event(poked);
  EXPECT_THAT(table.commands(), ElementsAre("dawdle", "measure", "repeat"));
  EXPECT_THAT(table.events(), ElementsAre("test:poked", "test:tallied"));
}

// A call's command is known without its arguments being kept, wherever it stands among the
// members, but never from inside another member; any other message has none.
TEST(Wire, ACallsCommandIsFoundWhereverItStands) {
  const std::string archive = std::string(8192, 'x');
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {R"({"id":1,"command":"import_profile","args":{"document":")" + archive, "import_profile"},
      {R"({"args":{"document":")" + archive + R"(","take":[{"a":[1,2]}]},"id":1,"command":"y"})",
       "y"},
      {R"({"id":1,"note":"command","command":"x","args":{}})", "x"},
      {R"({"id":1,"args":{"command":"import_profile"},"command":"x"})", "x"},
      {R"({"id":1,"args":{"command":"import_profile"}})", std::nullopt},
      {R"({"id":1,"args":{"document":")" + archive, std::nullopt},
      {R"({"id":1,"command":5})", std::nullopt},
      {R"({"id":1,"command":["import_profile"]})", std::nullopt},
      {R"(["command","x"])", std::nullopt},
      {"hello", std::nullopt}};
  for (const auto& [message, command] : cases) {
    EXPECT_EQ(wire::command_of(message), command) << message.substr(0, 60);
  }
}

TEST(Headless, EachBadLineGetsOneRejectionAndTheDeskGoesOn) {
  test::Desk desk;
  const auto call_with = [](const std::string& args) {
    return R"({"id":7,"command":"x","args":)" + args + "}";
  };
  const std::tuple<std::string, Json, std::string> cases[] = {
      {"hello", nullptr, "unreadable call"},
      {R"({"command":"x"})", nullptr, "missing field `id`"},
      {R"({"id":7,"command":5})", 7, "invalid type: integer `5`, expected a string"},
      {R"({"id":7,"id":8,"command":"x"})", nullptr, "duplicate field `id`"},
      {call_with(std::string(10'000, '[')), 7, "recursion limit exceeded"},
      {call_with("\"\xff\""), 7, "UTF-8"},
      {R"({"id":7,"command":"x","body":"?"})", 7, "not Base64"},
      {call_with("{}"), 7, "Command x not found"}};
  for (const auto& [line, id, reason] : cases) {
    const Json answer = desk.exchange(line);
    EXPECT_EQ(answer["id"], id) << reason;
    EXPECT_THAT(json::text_at(answer, "/error").value_or(""), HasSubstr(reason));
  }
}

// A refusal quotes a given value cut short and with its control characters escaped; an ordinary
// one reads as it is. Half an emoji, as a page writes a cut one, is read as U+FFFD.
TEST(Headless, ARefusalQuotesAGivenValueShortAndEscaped) {
  test::Desk desk;
  const auto focus = [&](const std::string& value) {
    return desk.rejection("get_curriculum_map", {{"focus", value}});
  };
  EXPECT_EQ(focus("cobol"), "invalid focus: cobol");
  EXPECT_EQ(focus("a\nb\x1b[31m\u0085"), "invalid focus: a\\u000ab\\u001b[31m\\u0085");
  const auto flood = focus(std::string(10 << 20, 'H'));
  EXPECT_EQ(flood, "invalid focus: " + std::string(text::quoted_chars, 'H') + "…");
  EXPECT_THAT(desk.rejection(std::string(1 << 20, 'x')), testing::EndsWith("x… not found"));
  // Cut before its mask, the password's first digits would read as a port.
  const std::string login = "http://" + std::string(187, 'u');
  EXPECT_EQ(desk.rejection(login + ":47110Sec@host"), "Command " + login + ":***@h… not found");
  EXPECT_EQ(desk.exchange(R"({"id":9,"command":"x\ud83d"})").at("error"),
            "Command x\uFFFD not found");
}

/// The most memory that the process has held, in MiB.
std::size_t peak_mib(pid_t pid) {
  const auto status = files::read(fmt::format("/proc/{}/status", pid));
  const auto line = status.substr(status.find("VmHWM:") + 6);
  return text::parse<std::size_t>(text::trim(line.substr(0, line.find("kB")))).value() >> 10;
}

// A sanitizer's own memory grows with the program's: the address sanitizer holds freed memory
// back (256 MiB by default) and keeps a shadow of an eighth of what it holds, and the thread
// sanitizer keeps a shadow of up to four times its size.
constexpr std::size_t allowance_mib(std::size_t used_mib) {
#if defined(__SANITIZE_ADDRESS__)
  return used_mib + used_mib / 8 + 256;
#elif defined(__SANITIZE_THREAD__)
  return used_mib * 5;
#else
  return used_mib;
#endif
}

// Answered under its own id, so that the page does not wait for it for ever.
TEST(Headless, AnOverlongLineIsRefusedWithoutBeingKept) {
  test::Desk desk;
  const std::size_t before = peak_mib(desk.pid());
  const Json answer =
      desk.exchange(R"({"id":7,"command":"x","args":")" +
                    std::string(wire::max_message_bytes + (1 << 20), 'x') + R"("})");
  EXPECT_EQ(answer, Json::parse(R"({"id":7,"error":"unreadable call: longer than 256 MiB"})"));
  EXPECT_LT(peak_mib(desk.pid()) - before, allowance_mib((wire::max_message_bytes >> 20) + 64));
  EXPECT_THAT(desk.exchange(R"({"id":8,"command":"x"})").at("error"), HasSubstr("not found"));
}

// A long call is read on a task while the restore's place is held for it. Quit before the reading
// ends, and what the reading left for the window thread lets that place go while the database it
// refuses writes to is still there.
TEST(Headless, AQuitWhileALongRestoreIsReadLetsGoOfItsClaimFirst) {
  test::Desk desk;
  ASSERT_EQ(desk.call("get_app_state").is_object(), true);
  desk.send("import_profile", {{"document", std::string(21 << 20, 'A')}});
  EXPECT_EQ(desk.quit(), 0);
}

}  // namespace
}  // namespace reva::commands
