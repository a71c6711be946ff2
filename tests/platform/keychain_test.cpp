#include "platform/keychain.hpp"

#include <thread>

#include <gmock/gmock.h>

#include "base/crypto.hpp"
#include "base/incoming.hpp"
#include "base/secrets.hpp"
#include "platform/keyring.hpp"
#include "support/bus.hpp"
#include "support/desk.hpp"
#include "support/sandbox.hpp"

namespace reva::keychain {
namespace {

using test::error_of;

class Secrets : public testing::Test {
 protected:
  Secrets() { set_profile_dir(test::home()); }

  const fs::path file = test::home() / "secrets.json";
};

TEST_F(Secrets, AKeyGoesIntoTheKeyringAndOutOfTheProfileFile) {
  const test::Keyring keyring;
  files::write_whole(file, R"({"groq_api_key":" old ","brave_api_key_api_key":"kept"})");
  EXPECT_EQ(get_secret("groq"), "old");
  EXPECT_EQ(store_kind(), StoreKind::ProfileFile);

  set_secret("groq", "  abc ");
  EXPECT_EQ(keyring.find("groq_api_key"), "abc");
  EXPECT_EQ(get_secret("groq"), "abc");
  EXPECT_EQ(files::read(file), "{\n  \"brave_api_key_api_key\": \"kept\"\n}");
  EXPECT_EQ(fs::status(file).permissions(), fs::perms{files::owner_only});

  set_secret("groq", " ");
  set_secret("brave_api_key", "");
  EXPECT_EQ(get_secret("groq"), std::nullopt);
  EXPECT_FALSE(files::exists(file));
  EXPECT_EQ(store_kind(), StoreKind::SecretService);
}

TEST_F(Secrets, TheEarlierProductsKeyIsReadButNeverChanged) {
  const test::Keyring keyring;
  platform::secret_service().write({"tambrel", "groq_api_key"}, "earlier");
  set_secret("groq", "new");
  EXPECT_EQ(get_secret("groq"), "new");
  set_secret("groq", "");
  EXPECT_EQ(get_secret("groq"), "earlier");
}

TEST_F(Secrets, AKeyThatStaysInALockedKeyringIsNotReportedAsCleared) {
  const test::Keyring keyring;
  set_secret("groq", "abc");
  files::write_whole(file, R"({"groq_api_key":"copy"})");
  keyring.lock();
  EXPECT_EQ(error_of([] { set_secret("groq", ""); }), "keyring delete failed");
  EXPECT_FALSE(files::exists(file));
}

TEST_F(Secrets, AKeyringThatNeverAnswersReadsAsNoKey) {
  const test::Keyring keyring;
  set_secret("groq", "abc");
  keyring.freeze();
  EXPECT_EQ(get_secret("groq"), std::nullopt);
  keyring.thaw();
  set_secret("groq", "def");
  EXPECT_EQ(get_secret("groq"), "def");
}

// At a desktop's first log-in the keyring holds no collection yet, and asks for the password of a
// new one in a window of its own: the write waits for the learner, who answers half a minute later,
// and meanwhile the page hears, and reads, that the keyring is asking.
TEST_F(Secrets, AWriteWaitsForTheLearnerWhileTheKeyringAsks) {
  using namespace std::chrono_literals;
  const test::SessionBus bus;
  const test::Service keyring{{(test::build_folder() / "asking-keyring").string(), {"30"}}};
  bus.await_name("org.freedesktop.secrets");
  test::Desk desk;
  const auto asking = [&] { return desk.call("get_secret_store").at("asking"); };
  const auto began = std::chrono::steady_clock::now();
  const auto saving = desk.send("set_runner_key", {{"runner", "groq"}, {"value", "gk-0451"}});
  EXPECT_EQ(desk.next_event("keyring:asking"), (Json{{"asking", true}}));
  EXPECT_EQ(asking(), true);

  std::this_thread::sleep_until(began + platform::Keyring::time_limit + 2s);
  EXPECT_EQ(asking(), true);
  EXPECT_FALSE(desk.answered(saving));
  desk.reply(saving);
  EXPECT_GE(std::chrono::steady_clock::now() - began, 30s);
  EXPECT_EQ(desk.next_event("keyring:asking"), (Json{{"asking", false}}));
  EXPECT_EQ(asking(), false);
  EXPECT_EQ(keyring.output(), "asked\nanswered\n");
  EXPECT_EQ(get_secret("groq"), "gk-0451");
}

TEST_F(Secrets, WithoutAKeyringNothingIsStoredAndClearingSucceeds) {
  const auto check = [&] {
    files::write_whole(file, R"({"groq_api_key":"old"})");
    EXPECT_EQ(error_of([] { set_secret("groq", "abc"); }), "keyring write failed");
    EXPECT_EQ(get_secret("groq"), "old");
    set_secret("groq", "");
    EXPECT_EQ(get_secret("groq"), std::nullopt);
  };
  check();
  const test::SessionBus bus_without_keyring;
  check();
}

TEST_F(Secrets, OnlyAValueTheKeyringKeptOrGaveIsASecret) {
  const auto known = [](std::string_view value) {
    return incoming::work(fmt::format("said {}", value)) == "said ***";
  };
  EXPECT_EQ(error_of([] { set_secret("openai", "Rf6-refused-Nb3"); }), "keyring write failed");
  EXPECT_FALSE(known("Rf6-refused-Nb3"));

  const test::Keyring keyring;
  set_secret("openai", "Kp2-kept-Vt7x");
  EXPECT_TRUE(known("Kp2-kept-Vt7x"));
  platform::secret_service().write({"tambrel", "groq_api_key"}, "Er4-earlier-Hs9");
  EXPECT_FALSE(known("Er4-earlier-Hs9"));
  EXPECT_EQ(get_secret("groq"), "Er4-earlier-Hs9");
  EXPECT_TRUE(known("Er4-earlier-Hs9"));
}

TEST_F(Secrets, AMalformedProfileFileIsLeftAlone) {
  const std::string broken = R"({"groq_api_key":"one","openai_api_key":"two",})";
  files::write_whole(file, broken);
  set_secret("groq", "");
  EXPECT_EQ(files::read(file), broken);
  EXPECT_EQ(get_secret("openai"), std::nullopt);
}

TEST(MacosKeychain, HandsAValueToTheToolOnStandardInputOnly) {
  const auto& keychain = platform::macos_keychain();
  const platform::Keyring::Item item{"vellacord-desk", "groq_api_key"};
  const auto tool = [](std::string_view ending) {
    test::install_script("security", fmt::format("{{ echo $*; cat; }} > $HOME/asked; {}", ending));
  };
  const auto asked = [] { return files::read(test::home() / "asked"); };

  tool("echo found");
  keychain.write(item, "a \"b\"");
  EXPECT_EQ(asked(), "-i\nadd-generic-password -U -a groq_api_key -s vellacord-desk -X " +
                         crypto::hex("a \"b\"") + "\n");
  EXPECT_EQ(keychain.read(item), "found\n");
  EXPECT_EQ(asked(), "find-generic-password -a groq_api_key -s vellacord-desk -w\n");

  tool("exit 44");
  EXPECT_EQ(keychain.read(item), std::nullopt);
  EXPECT_NO_THROW(keychain.erase(item));

  tool("exit 1");
  EXPECT_EQ(error_of([&] { keychain.erase(item); }), "keychain delete failed");
  EXPECT_EQ(error_of([&] { keychain.write(item, "abc"); }), "keychain write failed");
}

}  // namespace
}  // namespace reva::keychain
