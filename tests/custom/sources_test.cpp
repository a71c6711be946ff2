/*
 * Checks what becomes of the results of fetching a draft's source addresses. save_sources stores
 * one check per topic and address, accept_source then sets or clears the learner's acceptance on
 * those checks, and replace_source rewrites the address in the draft and in the checks together.
 * The order matters: accepting is refused until a fetch has been saved that contains the address.
 * The tests share one class whose draft is already filled in.
 */
#include "custom/sources.hpp"

#include <gtest/gtest.h>

#include "support/database.hpp"
#include "support/own_class.hpp"

namespace reva::domain::custom {
namespace {

struct SourceStore : test::WithDatabase {
  // The id comes from two steps, since create makes the class and save_draft then gives it the
  // fixture's topics.
  std::string id =
      save_draft(db, create(db, test::rust_brief(), "manual").id, test::valid_draft()).id;
  std::string url = "https://doc.rust-lang.org/book/ownership.html";

  SourceCheck check(std::string topic, std::string state, bool accepted = false) const {
    return {std::move(topic), url, std::move(state), accepted};
  }
  // Returns the text of the refusal, or an empty string when the call went through, so an
  // unexpected success shows up as a failed comparison.
  std::string refusal(auto call) {
    try {
      call();
      return {};
    } catch (const Refusal& refused) {
      return refused.what();
    }
  }
};

TEST_F(SourceStore, AnAcceptanceLastsWhileTheAddressFails) {
  // The accepted flag passed in is dropped, as acceptance has to come from accept_source.
  auto view = save_sources(db, id, {check("ownership", "unreachable", true)});
  EXPECT_FALSE(view.sources[0].accepted);
  view = accept_source(db, id, url, true);
  EXPECT_TRUE(view.sources[0].accepted);
  // Another kind of failure keeps the acceptance. One reachable result ends it, and a later
  // failure does not bring it back.
  view = save_sources(db, id, {check("ownership", "off-host")});
  EXPECT_TRUE(view.sources[0].accepted);
  view = save_sources(db, id, {check("ownership", "reachable")});
  EXPECT_FALSE(view.sources[0].accepted);
  view = save_sources(db, id, {check("ownership", "unreachable")});
  EXPECT_FALSE(view.sources[0].accepted);
}

TEST_F(SourceStore, AcceptingTouchesEveryCheckOfTheAddress) {
  EXPECT_EQ(refusal([&] { accept_source(db, id, url, true); }),
            "the sources have not been fetched");
  // A fetch with no results is still a fetch, so the refusal changes from "not fetched" to "not in
  // the last fetch".
  save_sources(db, id, {});
  EXPECT_EQ(refusal([&] { accept_source(db, id, url, true); }),
            "that source was not in the last fetch");

  save_sources(db, id, {check("ownership", "unreachable"), check("borrowing", "unreachable")});
  auto view = accept_source(db, id, url, true);
  EXPECT_TRUE(view.sources[0].accepted && view.sources[1].accepted);
  view = accept_source(db, id, url, false);
  EXPECT_FALSE(view.sources[0].accepted || view.sources[1].accepted);

  save_sources(db, id, {check("ownership", "reachable")});
  // A marker that no clock produces makes the new time visible at once. Accepting a reachable
  // address leaves the flag off yet still updates the time.
  db.run("UPDATE custom_courses SET updated_at = 'then' WHERE id = ?1", id);
  view = accept_source(db, id, url, true);
  EXPECT_FALSE(view.sources[0].accepted);
  EXPECT_NE(view.updated_at, "then");
}

TEST_F(SourceStore, ReplacingChangesTheDraftAndItsChecks) {
  auto draft = test::valid_draft(id);
  draft.topics[1].curriculum.primary_sources[0] = url;
  draft.topics[2].curriculum.primary_sources[0] = url;
  save_draft(db, id, draft);
  save_sources(db, id, {check("ownership", "unreachable", false), check("lifetimes", "off-host")});
  // The hash is read after the checks are saved, so the difference found below comes from the
  // replacement alone.
  const auto before = get(db, id).checks.draft_hash;

  const std::string fresh = "https://doc.rust-lang.org/std/";
  const auto view = replace_source(db, id, url, fresh);
  for (int topic = 0; topic < 3; ++topic) {
    EXPECT_EQ(view.draft.topics[topic].curriculum.primary_sources[0], fresh);
  }
  EXPECT_NE(view.checks.draft_hash, before);
  // Both checks take the new address and count as reachable, whichever way the old one had failed.
  EXPECT_EQ(view.sources, (std::vector<SourceCheck>{{"ownership", fresh, "reachable", false},
                                                    {"lifetimes", fresh, "reachable", false}}));
  EXPECT_EQ(refusal([&] { replace_source(db, id, url, fresh); }),
            "that source is no longer in the draft");
}

}  // namespace
}  // namespace reva::domain::custom
