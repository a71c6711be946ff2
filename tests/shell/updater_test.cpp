/*
 * Compares versions directly, then drives a whole desk against a test publisher through checking,
 * offering and installing updates. The publisher is made before the desk in each of these tests,
 * and what the desk reports is read from its answers and its events. The installed program is an
 * ordinary file in the data folder, so its content or absence shows whether an install took place.
 */
#include <gmock/gmock.h>

#include "base/text.hpp"
#include "shell/updater/release.hpp"
#include "support/desk.hpp"
#include "support/publisher.hpp"
#include "support/sandbox.hpp"

namespace reva::updater {
namespace {

fs::path installed() { return test::Desk::data_folder() / "updated-program"; }

TEST(Updater, OrdersSemanticVersions) {
  // Numeric parts compare as numbers, so 2 comes before 10 and 0.3.1 before 0.10.0. A numeric
  // pre-release ranks below a named one, and both rank below the release. A leading "v" and build
  // metadata are accepted.
  const std::string_view rising[] = {"0.3.0-2", "0.3.0-10",     "0.3.0-rc", "0.3.0-rc.1",
                                     "0.3.0",   "v0.3.1+build", "0.10.0",   "1.0.0"};
  for (std::size_t i = 1; i < std::size(rising); ++i) {
    EXPECT_TRUE(is_newer(rising[i], rising[i - 1])) << rising[i];
    EXPECT_FALSE(is_newer(rising[i], rising[i])) << rising[i];
  }
  EXPECT_EQ(test::error_of([] { is_newer("1.2", "0.3.0"); }), "\"1.2\" is not a version");
}

TEST(Updater, AnnouncesAVersionOnceAndKeepsItThroughAFailedCheck) {
  test::Publisher publisher;
  test::Desk desk;
  EXPECT_EQ(
      json::write(desk.call("get_update_status")),
      R"({"available":null,"checked_at":null,"current":"0.3.0","error":null,"installing":false,)"
      R"("updates_itself":true})");

  publisher.publish("1.2.0", "new");
  // Two checks find the same version, yet one event is expected below.
  desk.call("check_for_update");
  const Json offer = desk.call("check_for_update").at("available");
  EXPECT_EQ(offer.at("notes"), "Two \"lines\"\nof notes");
  EXPECT_EQ(desk.take_events("update:available"), std::vector<Json>(1, offer));

  // An empty manifest makes the publisher answer 404. The earlier offer stays beside the error,
  // and the next good check clears both.
  publisher.manifest.replace("");
  const Json failed = desk.call("check_for_update");
  EXPECT_EQ(failed.at("available"), offer);
  EXPECT_EQ(failed.at("error"), "the update server answered 404 Not Found");

  publisher.publish("0.3.0", "same");
  const Json current = desk.call("check_for_update");
  EXPECT_TRUE(current.at("available").is_null() && current.at("error").is_null());
  EXPECT_EQ(desk.rejection("install_update"), "the desk is already on the latest version");
}

TEST(Updater, InstallsNothingThatItsKeyDidNotSignAsThatVersion) {
  test::Publisher publisher;
  publisher.publish("0.1.0", "old and flawed");
  // The signature was made for 0.1.0, so raising the number in the manifest afterwards must break
  // the match.
  publisher.manifest.replace(text::replace_all(publisher.manifest.copy(), "0.1.0", "9.0.0"));
  test::Desk desk;
  EXPECT_EQ(desk.rejection("install_update"), "the update's signature does not match");
  EXPECT_EQ(desk.call("get_update_status").at("installing"), false);

  publisher.publish("9.0.0", "new");
  test::unset_env("VELLACORD_UPDATE_KEY");
  desk.restart();
  const auto no_key = "this build has no update key, so it installs no updates";
  EXPECT_EQ(desk.rejection("install_update"), no_key);
  EXPECT_EQ(desk.call("check_for_update").at("error"), no_key);
  EXPECT_FALSE(files::exists(installed()));
}

TEST(Updater, ReportsItsProgressAndInstalls) {
  test::Publisher publisher;
  publisher.publish("9.0.0", "new");
  test::Desk desk;
  desk.send("install_update");
  desk.next_event("update:installed");
  // The published program "new" is three bytes long, so the last progress report must read three
  // of three.
  EXPECT_EQ(json::write(desk.take_events("update:progress").back()),
            R"({"downloaded":3,"total":3})");
  EXPECT_EQ(desk.take_events("update:downloaded").size(), 1u);
  EXPECT_EQ(files::read(installed()), "new");
}

}  // namespace
}  // namespace reva::updater
