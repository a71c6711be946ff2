/*
 * Drives the class builder through a running desk: commands go in by name, the test tutor stands
 * in for the learner's, and the replies are compared with the stored class. Most tests on timing
 * follow one pattern: hold the tutor's answer, send a command without waiting, wait until the
 * tutor has been called, change the class, then release the answer and read the reply. The wait
 * matters, because the job must have read the old draft before the edit is saved. The test and the
 * desk work on the same database, so edits can be made through the store or through a command.
 * Other tests replace the web with a loopback server, whose origin the desk is given when it
 * starts.
 */
#include <atomic>
#include <future>

#include <fmt/core.h>
#include <gmock/gmock.h>

#include "custom/publish.hpp"
#include "custom/review.hpp"
#include "custom/sources.hpp"
#include "custom/store.hpp"
#include "storage/concepts.hpp"
#include "storage/config.hpp"
#include "storage/setup.hpp"
#include "support/database.hpp"
#include "support/loopback.hpp"
#include "support/own_class.hpp"
#include "support/sandbox.hpp"
#include "support/tutor.hpp"
#include "system/processes/ending.hpp"

namespace reva::commands {
namespace {

using namespace testing;
using namespace domain::custom;

class Builder : public test::WithDatabase {
 protected:
  // Members are constructed before this body runs, so the tutor and the desk objects already exist
  // when the database is marked as set up. In the qualified name, db is looked up as a namespace,
  // so the connection of the same name does not hide it.
  Builder() { db::mark_set_up(db); }

  std::string new_class() { return create(db, test::rust_brief(), "manual").id; }
  // Reads the class through the test's own connection, so it shows what was stored and works even
  // while no desk is running.
  Json view(const std::string& id) { return json::to_value(get(db, id)); }

  // The order of these two matters at the end: members are destroyed in reverse, so the desk goes
  // before the tutor it may be running.
  test::Tutor tutor;
  test::Desk desk;
};

TEST_F(Builder, DraftsAClassFromItsBriefAndWritesItsBank) {
  const auto id = new_class();
  const Json drafted = desk.call("draft_custom_course", {{"id", id}});
  EXPECT_EQ(json::text_at(drafted, "/draft/id"), id);
  // The class was created as "manual"; taking the tutor's draft changes its origin.
  EXPECT_EQ(json::text_at(drafted, "/origin"), "tutor");
  EXPECT_EQ(drafted.at("draft").at("topics").size(), 8);
  EXPECT_THAT(drafted.at("issues"), IsEmpty());
  EXPECT_TRUE(drafted.at("working").is_null());
  // The brief's trusted host joins the tutor's own.
  EXPECT_THAT(drafted.at("draft").at("source_hosts"), Contains("doc.rust-lang.org"));
  EXPECT_THAT(tutor.prompts("course-draft").at(0),
              HasSubstr("WHAT THEY ALREADY KNOW: some Python\nDOCUMENTATION HOSTS THEY TRUST: "
                        "doc.rust-lang.org\n"));
  EXPECT_FALSE(desk.take_events("classroom:state").empty());

  const Json banked = desk.call("write_custom_course_bank", {{"id", id}});
  EXPECT_EQ(banked.at("bank").at("questions").size(), 12);
  // Slugs are unique within a class only, so the competency carries the class id in front.
  // Question ids count from one, which makes index 11 entry 12.
  EXPECT_EQ(json::text_at(banked, "/bank/questions/0/competency"), id + "-values-and-names");
  EXPECT_EQ(json::text_at(banked, "/bank/questions/11/id"), id + "-entry-12");
  // Just two calls were made: neither reply needed a further one to repair its JSON.
  EXPECT_THAT(tutor.calls(), ElementsAre("course-draft", "course-bank"));

  // A question the learner finds wrong is kept, voided, with the reason cut to its words.
  const auto last = id + "-entry-12";
  const Json voided = desk.call("void_custom_question",
                                {{"id", id}, {"questionId", last}, {"reason", "  two answers  "}});
  EXPECT_EQ(json::at(voided, "/bank/questions/11/voided"), true);
  EXPECT_EQ(json::at(voided, "/bank/questions/11/void_reason"), "two answers");
  EXPECT_NE(json::at(voided, "/bank/questions/10/voided"), true);
  EXPECT_EQ(desk.rejection("void_custom_question",
                           {{"id", id}, {"questionId", "nothing"}, {"reason", ""}}),
            "that question is not in the bank");
  // The question id is a real one, but it belongs to the first class. The class made here has no
  // bank, and that is what the refusal reports.
  EXPECT_EQ(desk.rejection("void_custom_question",
                           {{"id", new_class()}, {"questionId", last}, {"reason", ""}}),
            "this class has no question bank");
}

// On a desk whose tutor is a command of the learner's, a brief that names no tutor, or names the
// custom runner with its command left behind as a class file's import leaves it, is drafted by that
// command; a tutor whose program is missing is named, with where to change it.
TEST_F(Builder, ABriefThatNamesNoTutorIsDraftedByTheDesksOwnCommand) {
  db::set_config(db, "agent", "custom");
  db::set_config(db, "custom_agent_bin", test::Tutor::program().string());
  // Started again after the settings are written, so the desk that answers has begun with them.
  desk.restart();
  // The inner variable hides the lambda's own name, so inside the body brief means the copy being
  // changed.
  const auto brief = [](std::string title, std::string agent, std::string command) {
    auto brief = test::rust_brief();
    brief.title = std::move(title);
    brief.agent = std::move(agent);
    brief.custom_agent_bin = std::move(command);
    return brief;
  };
  // Both briefs lack a command: the first names no tutor, the second names the custom one. Eight
  // topics show that the desk's own command was run for each.
  for (const auto& named : {brief("Rust", "", ""), brief("Rust again", "custom", "")}) {
    const auto id = create(db, named, "manual").id;
    EXPECT_EQ(desk.call("draft_custom_course", {{"id", id}}).at("draft").at("topics").size(), 8)
        << named.title;
  }
  const auto missing = create(db, brief("Go", "custom", "no-such-tutor"), "manual").id;
  // Only the end of the message is compared, as the part before it describes the failed start
  // itself.
  EXPECT_THAT(desk.rejection("draft_custom_course", {{"id", missing}}),
              EndsWith(". The class builder's tutor is Custom CLI, which runs no-such-tutor: "
                       "change it in the class's brief, or the desk's own under Settings → Tutor"));
}

TEST_F(Builder, OneJobToAClassAndNoneForAClassThatDoesNotExist) {
  const auto id = new_class();
  tutor.hold("course-draft");
  const auto drafting = desk.send("draft_custom_course", {{"id", id}});
  // The second command must not be sent before the first job is under way, or there would be
  // nothing for it to be refused over.
  ASSERT_TRUE(test::eventually([&] { return tutor.calls().size() == 1; }));
  // The job running is a draft and the one refused is a review: a class takes one job at a time,
  // whatever its kind.
  EXPECT_EQ(desk.rejection("review_custom_course", {{"id", id}}),
            "the tutor is already working on this class");
  // Drops the events raised so far, so the empty list below speaks for the refused command alone.
  desk.take_events("classroom:state");
  EXPECT_EQ(desk.rejection("review_custom_course", {{"id", "custom-nothing"}}),
            "This class is no longer on this desk. Open Classes to see what is.");
  EXPECT_TRUE(desk.take_events("classroom:state").empty());

  tutor.release("course-draft");
  EXPECT_EQ(desk.reply(drafting).at("draft").at("topics").size(), 8);
}

// An own class's id comes from its title. Deleting the class while its tutor drafts stops that
// tutor and leaves no job behind: the class made again under the title takes work at once, and
// the deleted class's draft is refused as gone rather than landing in it. The job of another
// class goes on as it was.
TEST_F(Builder, DeletingAClassEndsItsTutorWorkAndNoneOfItLandsInTheClassMadeAgain) {
  const auto id = new_class();
  auto go_brief = test::rust_brief();
  go_brief.title = "Go";
  const auto other = create(db, go_brief, "manual").id;
  tutor.hold("course-draft");
  const auto drafting = desk.send("draft_custom_course", {{"id", id}});
  const auto beside = desk.send("draft_custom_course", {{"id", other}});
  // Both tutors must be at work before the deletion, so that one can be stopped and the other seen
  // to carry on.
  ASSERT_TRUE(test::eventually([&] { return tutor.calls().size() == 2; }));

  EXPECT_TRUE(desk.call("delete_custom_course_draft", {{"id", id}}).is_null());
  const Json again =
      desk.call("create_custom_course",
                {{"brief", json::to_value(test::rust_brief())}, {"origin", "manual"}});
  // The rest of the test depends on the new class having the old id, because that is how a late
  // draft could reach the wrong class.
  ASSERT_EQ(json::text_at(again, "/id"), id);
  EXPECT_TRUE(desk.call("get_custom_course", {{"id", id}}).at("working").is_null());
  // The other class still shows its draft job, and the remade one shows none although a job under
  // the same id was just stopped.
  for (const auto& line : desk.call("list_custom_courses")) {
    EXPECT_EQ(line.at("working"), line.at("id") == other ? Json("draft") : Json(nullptr)) << line;
  }
  const auto redrafting = desk.send("draft_custom_course", {{"id", id}});
  ASSERT_TRUE(test::eventually([&] { return tutor.calls().size() == 3; }));
  // The second draft is still held at this point. The single topic checked below is therefore the
  // one a new class starts with, and a stray draft would have shown up as eight.
  EXPECT_EQ(test::error_of([&] { desk.reply(drafting); }),
            "This class is no longer on this desk. Open Classes to see what is.");
  EXPECT_EQ(view(id).at("draft").at("topics").size(), 1);

  // One release lets both held drafts finish, the redraft and the other class's.
  tutor.release("course-draft");
  EXPECT_EQ(desk.reply(redrafting).at("draft").at("topics").size(), 8);
  EXPECT_EQ(desk.reply(beside).at("draft").at("topics").size(), 8);
  EXPECT_TRUE(desk.call("get_custom_course", {{"id", id}}).at("working").is_null());
}

// Quitting stops the builder's tutor rather than waiting for its answer, whichever job it is at:
// the desk ends at once, the call stands on the ledger as cut off, and the class is as it was.
TEST_F(Builder, AQuitStopsTheBuildersTutorAndLeavesTheClassAsItWas) {
  using namespace std::chrono_literals;
  const auto id = new_class();
  // Each command needs something to work on: a draft to review, and an open finding to fix.
  save_draft(db, id, test::valid_draft(id));
  save_review(db, id, {{.severity = "high", .topic = "traits", .message = "Traits lack a source"}});
  const auto before = view(id);
  // The class already has a review, so a further one is asked for as course-review-again, and that
  // is the kind to hold.
  for (const auto* kind : {"course-draft", "course-review-again", "course-fix"}) tutor.hold(kind);
  for (const auto* command :
       {"draft_custom_course", "review_custom_course", "fix_all_custom_course_findings"}) {
    SCOPED_TRACE(command);
    // The tally keeps growing from one turn of the loop to the next, so each turn waits for it to
    // pass its own starting value rather than a fixed number.
    const auto asked = tutor.calls().size();
    desk.send(command, {{"id", id}});
    ASSERT_TRUE(test::eventually([&] { return tutor.calls().size() > asked; }));
    const auto quitting = std::chrono::steady_clock::now();
    EXPECT_EQ(desk.call("quit_desk"), nullptr);
    // The wait allows ten seconds so that a slow desk is reported clearly, but the limit that
    // counts is the five seconds checked next. The tutor is still held, so a desk that waited for
    // the answer would not end.
    EXPECT_TRUE(test::eventually([&] { return process::has_ended(desk.pid()); }, 10s))
        << "the desk waited for the tutor";
    EXPECT_LT(std::chrono::steady_clock::now() - quitting, 5s);
    EXPECT_EQ(desk.quit(), 0);
    // The newest row of the ledger is the call that was just cut off.
    EXPECT_EQ(db.one<std::string>("SELECT status FROM agent_calls ORDER BY rowid DESC LIMIT 1"),
              "interrupted");
    EXPECT_EQ(view(id), before);
    desk.restart();
  }

  // Asked for together, the draft either begins before the quit and is stopped, or after it and
  // is refused: the desk does not wait for it either way.
  desk.send("draft_custom_course", {{"id", id}});
  desk.send("quit_desk");
  EXPECT_TRUE(test::eventually([&] { return process::has_ended(desk.pid()); }, 10s))
      << "the desk waited for the tutor";
  EXPECT_EQ(desk.quit(), 0);
  EXPECT_EQ(view(id), before);
  desk.restart();
}

TEST_F(Builder, AFailedTutorEndsTheJobAndSaysWhichTaskFailed) {
  const auto id = new_class();
  tutor.fail("course-review", "out of order");
  // Taken before the failed review, so that the comparison after it shows no finding was stored.
  const auto before = view(id);
  const auto refused = desk.rejection("review_custom_course", {{"id", id}});
  EXPECT_THAT(refused, StartsWith("the tutor could not review the course: "));
  EXPECT_THAT(refused, HasSubstr("out of order"));
  EXPECT_EQ(view(id).at("review"), before.at("review"));
  // The job has ended: another may begin.
  tutor.release("course-review");
  // The release above cleared the failure, and this call would be refused if the failed job still
  // counted as running.
  EXPECT_EQ(desk.call("review_custom_course", {{"id", id}}).at("review").size(), 2);
  EXPECT_FALSE(desk.take_events("classroom:state").empty());
}

TEST_F(Builder, AReviewBelongsToTheDraftTheTutorReadNotToAnEditSavedMeanwhile) {
  const auto id = new_class();
  auto draft = save_draft(db, id, test::valid_draft(id)).draft;
  tutor.hold("course-review");
  const auto reviewing = desk.send("review_custom_course", {{"id", id}});
  // By now the tutor has been given the old summary. Saving the edit earlier would let the review
  // cover the new text and prove nothing.
  ASSERT_TRUE(test::eventually([&] { return tutor.calls().size() == 1; }));
  draft.summary = "A course on writing safe systems programs in Rust, edited meanwhile.";
  save_draft(db, id, draft);
  tutor.release("course-review");

  const Json reviewed = desk.reply(reviewing);
  // The reply shows the draft as it now stands, not as it was when the job began.
  EXPECT_EQ(json::text_at(reviewed, "/draft/summary"), draft.summary);
  // The findings are kept, but they were made for a draft that has since changed, so the review is
  // marked as out of date.
  EXPECT_EQ(reviewed.at("checks").at("review_current"), false);
  // A read of the draft as it now stands is current.
  EXPECT_EQ(desk.call("review_custom_course", {{"id", id}}).at("checks").at("review_current"),
            true);
}

TEST_F(Builder, AnEditSavedWhileTheTutorFixesSurvivesTheFix) {
  const auto id = new_class();
  auto draft = save_draft(db, id, test::valid_draft(id)).draft;
  save_review(db, id, {{.severity = "high", .topic = "traits", .message = "Traits lack a source"}});
  // The patch names its topic by slug and gives the topic in full, with one mechanism added. It
  // has no header, so it makes no claim on the summary that is edited below.
  tutor.answer("course-fix", R"({"note": "Named the orphan rule.", "topics": [{"slug": "traits",
      "title": "Traits and the orphan rule", "category": "language", "prereqs": ["lifetimes"],
      "curriculum": {"phase": "production", "core": true,
        "learner_outcome": "Explain how traits shape a program and show it in code",
        "mechanisms": ["the traits rules", "what the compiler checks", "the orphan rule"],
        "production_scenario": "A service in production fails because traits was misunderstood by a colleague",
        "misconceptions": ["traits costs time when the program runs"],
        "evidence": "the learner predicts the compiler output correctly",
        "artifact": "a small crate that grows with each topic",
        "primary_sources": ["https://doc.rust-lang.org/book/traits.html",
                            "https://doc.rust-lang.org/reference/traits.html"]}}]})");
  tutor.hold("course-fix");
  const auto fixing = desk.send("fix_custom_course_finding", {{"id", id}, {"index", 0}});
  ASSERT_TRUE(test::eventually([&] { return tutor.calls().size() == 1; }));

  // The edit touches the summary and the fix touches a topic. As the two do not meet, both must be
  // in the result.
  draft.summary = "A course on writing safe systems programs in Rust, edited meanwhile.";
  save_draft(db, id, draft);
  tutor.release("course-fix");

  const Json fixed = desk.reply(fixing);
  EXPECT_EQ(json::text_at(fixed, "/draft/summary"), draft.summary);
  // The topic is replaced where it stands: traits is still at index 3.
  EXPECT_EQ(json::text_at(fixed, "/draft/topics/3/title"), "Traits and the orphan rule");
  EXPECT_EQ(json::text_at(fixed, "/review/0/status"), "fixed");
  EXPECT_EQ(json::text_at(fixed, "/review/0/note"), "by the tutor: Named the orphan rule.");
}

TEST_F(Builder, AFixMeetingTheLearnersEditOfTheSameTopicKeepsTheEditAndSaysSo) {
  const auto id = new_class();
  save_draft(db, id, test::valid_draft(id));
  save_review(db, id, {{.severity = "high", .topic = "traits", .message = "Traits lack a source"}});
  // This patch changes two things, the summary and the traits topic. The learner edits just the
  // topic, so one half can be applied and the other cannot.
  tutor.answer("course-fix", R"({"note": "Retitled traits.", "header": {"summary":
      "A course on safe systems programs in Rust, for people who ship services."},
      "topics": [{"slug": "traits", "title": "Working with traits", "category": "language",
      "prereqs": ["lifetimes"], "curriculum": {"phase": "production", "core": true,
        "learner_outcome": "Explain how traits shape a program and show it in code",
        "mechanisms": ["the traits rules", "what the compiler checks"],
        "production_scenario": "A service in production fails because traits was misunderstood by a colleague",
        "misconceptions": ["traits costs time when the program runs"],
        "evidence": "the learner predicts the compiler output correctly",
        "artifact": "a small crate that grows with each topic",
        "primary_sources": ["https://doc.rust-lang.org/book/traits.html",
                            "https://doc.rust-lang.org/reference/traits.html"]}}]})");
  tutor.hold("course-fix");
  const auto fixing = desk.send("fix_custom_course_finding", {{"id", id}, {"index", 0}});
  ASSERT_TRUE(test::eventually([&] { return tutor.calls().size() == 1; }));
  // The draft is read again from the store and only the title is changed, so the title is the one
  // difference from what the tutor was given.
  auto draft = get(db, id).draft;
  draft.topics.at(3).title = "My traits: the store I build myself";
  const Json saved =
      desk.call("save_custom_course_draft", {{"id", id}, {"draft", json::to_value(draft)}});
  ASSERT_EQ(json::text_at(saved, "/draft/topics/3/title"), "My traits: the store I build myself");
  tutor.release("course-fix");

  // The learner's title stays, the tutor's summary is taken, and the finding is still to settle.
  const Json fixed = desk.reply(fixing);
  EXPECT_EQ(json::text_at(fixed, "/draft/topics/3/title"), "My traits: the store I build myself");
  EXPECT_EQ(json::text_at(fixed, "/draft/summary"),
            "A course on safe systems programs in Rust, for people who ship services.");
  // Part of the change was left out, so the finding may not count as fixed. The note names the
  // topic by the learner's title, which is the one now on the page.
  EXPECT_EQ(json::text_at(fixed, "/review/0/status"), "open");
  EXPECT_EQ(json::text_at(fixed, "/review/0/note"),
            "the tutor's change to topic \"My traits: the store I build myself\" was not applied "
            "because you edited it meanwhile; the rest of it was");
}

TEST_F(Builder, ADraftLeavesWhatTheLearnerEditedWhileTheTutorWrote) {
  const auto id = new_class();
  tutor.hold("course-draft");
  const auto drafting = desk.send("draft_custom_course", {{"id", id}});
  ASSERT_TRUE(test::eventually([&] { return tutor.calls().size() == 1; }));
  // Meanwhile the learner names the class and writes the topic it starts with.
  auto draft = get(db, id).draft;
  // A new class starts with a single topic. Left alone it gives way to the tutor's topics, as the
  // other drafting tests show with eight; once edited it is the learner's and has to be kept.
  draft.label = "Rust, my way";
  draft.topics.at(0).title = "Reading compiler errors";
  desk.call("save_custom_course_draft", {{"id", id}, {"draft", json::to_value(draft)}});
  tutor.release("course-draft");

  const Json drafted = desk.reply(drafting);
  EXPECT_EQ(json::text_at(drafted, "/draft/label"), "Rust, my way");
  // The rest is the tutor's: its header, and its eight topics before the learner's own.
  EXPECT_EQ(json::text_at(drafted, "/draft/summary"),
            "A course on writing small, reliable Python scripts for everyday work.");
  const auto& topics = drafted.at("draft").at("topics");
  // Eight topics from the tutor and one from the learner. The edited topic moves from index 0 to
  // the end.
  ASSERT_EQ(topics.size(), 9);
  EXPECT_EQ(json::text_at(topics, "/0/slug"), "values-and-names");
  EXPECT_EQ(json::text_at(topics, "/8/title"), "Reading compiler errors");
}

TEST_F(Builder, ASourceCheckHoldsOnlyForTheHostsTheDraftHasWhenItEnds) {
  // These three are declared before the server because its handler refers to them: locals are
  // destroyed in reverse, so they outlast it.
  std::promise<void> answer;
  // A shared future lets several requests wait for the one signal, whereas a plain one could be
  // read just once.
  const auto answered = answer.get_future().share();
  std::atomic<bool> asked = false;
  test::Loopback pages{[&](const test::Loopback::Request&) {
    asked = true;
    answered.wait();
    return test::Loopback::Reply{200, "page"};
  }};
  // The desk is a process of its own and takes its environment when it starts, so the variable is
  // set first and the desk restarted.
  test::set_env("VELLACORD_WEB_ORIGIN", pages.origin());
  desk.restart();
  const auto id = new_class();
  auto draft = test::valid_draft(id);
  draft.source_hosts = {"127.0.0.1"};
  for (auto& topic : draft.topics) {
    topic.curriculum.primary_sources = {pages.origin() + "/" + topic.slug};
  }
  // Off the hosts when the check reads the draft, so it is never asked for.
  const auto elsewhere = fmt::format("http://localhost:{}/elsewhere", pages.port());
  draft.topics.at(0).curriculum.primary_sources.push_back(elsewhere);
  save_draft(db, id, draft);
  const auto checking = desk.send("verify_custom_course_sources", {{"id", id}});
  ASSERT_TRUE(test::eventually([&] { return asked.load(); }));
  // The check is now waiting for its first page, so its list of addresses is already made when
  // localhost joins the hosts.
  draft.source_hosts.emplace_back("localhost");
  desk.call("save_custom_course_draft", {{"id", id}, {"draft", json::to_value(draft)}});
  // Frees all the waiting requests at once, including those that arrive later.
  answer.set_value();

  // The address now on the hosts was not checked: it is to be fetched, not one that failed.
  const Json checked = desk.reply(checking);
  EXPECT_EQ(checked.at("checks").at("unchecked_sources"), 1);
  EXPECT_EQ(checked.at("checks").at("pending_sources"), 0);
  // One result for each topic's own page and none for the localhost address.
  EXPECT_EQ(checked.at("sources").size(), draft.topics.size());
}

TEST_F(Builder, ABankWrittenForADraftChangedMeanwhileIsKeptAndSaysSo) {
  const auto id = new_class();
  desk.call("draft_custom_course", {{"id", id}});
  tutor.hold("course-bank");
  const auto banking = desk.send("write_custom_course_bank", {{"id", id}});
  // The draft was the first call, so the bank is the second.
  ASSERT_TRUE(test::eventually([&] { return tutor.calls().size() == 2; }));
  // Meanwhile the learner moves a topic that the bank asks about to the next stage.
  auto draft = get(db, id).draft;
  draft.topics.at(0).curriculum.phase = "mechanisms";
  desk.call("save_custom_course_draft", {{"id", id}, {"draft", json::to_value(draft)}});
  tutor.release("course-bank");

  const Json banked = desk.reply(banking);
  EXPECT_EQ(banked.at("bank").at("questions").size(), 12);
  // The questions are kept although the topic they ask about has moved to another stage; the bank
  // is just marked as not current.
  EXPECT_EQ(banked.at("checks").at("bank_current"), false);
  draft.topics.at(0).curriculum.phase = "foundations";
  // Moving the topic back makes the same bank current again. It is judged by comparing what the
  // draft says, not by whether the draft was saved since.
  EXPECT_EQ(desk.call("save_custom_course_draft", {{"id", id}, {"draft", json::to_value(draft)}})
                .at("checks")
                .at("bank_current"),
            true);
}

TEST_F(Builder, AChangeThatTheMeanwhileEditMakesWorseIsNotApplied) {
  const auto id = new_class();
  // The valid draft has six topics, and a seventh is added so that one can be removed without
  // raising an issue. The copy gets its own slug, since topics are told apart by it.
  auto seven = test::valid_draft(id);
  seven.topics.push_back(seven.topics.back());
  seven.topics.back().slug = "closures";
  seven.topics.back().title = "Closures";
  auto draft = save_draft(db, id, seven).draft;
  save_review(db, id, {{.severity = "low", .message = "Say who the course is for"}});
  // Applied to the seven topics the tutor was shown, this removal would leave six, which is
  // enough.
  tutor.answer("course-fix", R"({"note": "Dropped a topic.", "remove": ["macros"]})");
  tutor.hold("course-fix");
  const auto fixing = desk.send("fix_custom_course_finding", {{"id", id}, {"index", 0}});
  ASSERT_TRUE(test::eventually([&] { return tutor.calls().size() == 1; }));
  // Meanwhile the learner drops another topic: the tutor's removal now leaves too few.
  draft.topics.pop_back();
  // The learner's edit leaves six topics and no issue. Taking out macros as well would leave five,
  // so the one issue in the message comes from the tutor's change alone.
  ASSERT_THAT(save_draft(db, id, draft).issues, IsEmpty());
  tutor.release("course-fix");

  try {
    desk.reply(fixing);
    ADD_FAILURE() << "the change was applied";
  } catch (const std::exception& refused) {
    EXPECT_THAT(refused.what(), HasSubstr("the tutor could not make the change: lesson did not "
                                          "pass review: the tutor's change left the draft worse "
                                          "(1 issue(s) where there were 0)"));
  }
  const auto after = view(id);
  // Six topics are the learner's own version: the refused removal left no trace.
  EXPECT_EQ(after.at("draft").at("topics").size(), 6);
  EXPECT_EQ(json::text_at(after, "/review/0/status"), "open");
}

TEST_F(Builder, FixingAllWorksThroughTheOpenFindingsAndGoesOnPastAFailure) {
  const auto id = new_class();
  save_draft(db, id, test::valid_draft(id));
  save_review(db, id,
              {{.severity = "high", .message = "first"},
               {.severity = "high", .message = "second"},
               {.severity = "high", .message = "third"}});
  // A finding already settled is to be passed over, so the tutor is asked about the first and the
  // third.
  resolve_finding(db, id, 1, "fixed", "by hand");
  // The number is the count of course-fix calls, not the index of a finding: the second call is
  // about the third finding.
  tutor.answer("course-fix", 1, R"({"note": "Said who it is for."})");
  tutor.answer("course-fix", 2, "no patch at all");
  // A reply that cannot be read leads to a request to repair it. That has to fail too, or the
  // third finding would be fixed after all.
  tutor.answer("json-repair", "still no patch");

  // The command succeeds although one fix failed; the failure shows as a finding that is still
  // open.
  const Json fixed = desk.call("fix_all_custom_course_findings", {{"id", id}});
  EXPECT_EQ(json::text_at(fixed, "/review/0/status"), "fixed");
  EXPECT_EQ(json::text_at(fixed, "/review/0/note"), "by the tutor: Said who it is for.");
  EXPECT_EQ(json::text_at(fixed, "/review/1/note"), "by hand");
  EXPECT_EQ(json::text_at(fixed, "/review/2/status"), "open");
  // With the last open finding dismissed there is nothing left to fix. Dismissed counts as settled
  // just as fixed does.
  resolve_finding(db, id, 2, "dismissed", "");
  EXPECT_EQ(desk.rejection("fix_all_custom_course_findings", {{"id", id}}),
            "every finding is already settled");
}

TEST_F(Builder, AFailedSourceIsReplacedByACandidateThatAnswers) {
  // The path decides the answer: anything under /alive exists and the rest is gone.
  test::Loopback pages{[](const test::Loopback::Request& request) {
    return test::Loopback::Reply{request.path.starts_with("/alive") ? 200 : 404, "page"};
  }};
  // The pages stand in for the web, which a tutor's addresses must lie on.
  test::set_env("VELLACORD_WEB_ORIGIN", pages.origin());
  desk.restart();
  const auto id = new_class();
  auto draft = test::valid_draft(id);
  draft.source_hosts = {"127.0.0.1"};
  for (auto& topic : draft.topics) {
    topic.curriculum.primary_sources = {pages.origin() + "/alive/" + topic.slug,
                                        pages.origin() + "/alive/" + topic.slug + "/more"};
  }
  const auto dead = pages.origin() + "/dead/one";
  const auto lost = pages.origin() + "/dead/two";
  draft.topics[0].curriculum.primary_sources[0] = dead;
  draft.topics[1].curriculum.primary_sources[0] = lost;
  save_draft(db, id, draft);
  const Json verified = desk.call("verify_custom_course_sources", {{"id", id}});
  // Only the first source of the first two topics fails, which makes two to settle.
  EXPECT_EQ(verified.at("checks").at("pending_sources"), 2);

  EXPECT_EQ(
      desk.rejection("replace_custom_course_source", {{"id", id}, {"url", "https://x.example/"}}),
      "that source is not one waiting to be settled");
  // The candidates are tried in order. The first lies off the class's hosts, the second answers
  // 404, and the third is taken once the spaces around it are cut.
  tutor.answer("course-source", fmt::format(R"({{"candidates": [
      {{"url": "https://elsewhere.example/page", "why": "off the hosts"}},
      {{"url": "{0}/dead/three", "why": "gone too"}},
      {{"url": " {0}/alive/new ", "why": "the reference"}}]}})",
                                            pages.origin()));
  const Json replaced = desk.call("replace_custom_course_source", {{"id", id}, {"url", dead}});
  // The new address takes the place of the dead one in the topic's list, so the second source
  // stays where it was.
  EXPECT_EQ(json::text_at(replaced, "/draft/topics/0/curriculum/primary_sources/0"),
            pages.origin() + "/alive/new");
  EXPECT_EQ(replaced.at("checks").at("pending_sources"), 1);

  // The next one finds nothing that answers and stays as it was.
  tutor.answer("course-source", R"({"candidates": []})");
  // No candidate for the remaining source is not a failure of the command: it returns the class
  // with that source still pending.
  const Json all = desk.call("replace_all_custom_course_sources", {{"id", id}});
  EXPECT_EQ(all.at("checks").at("pending_sources"), 1);
  EXPECT_EQ(json::text_at(all, "/draft/topics/1/curriculum/primary_sources/0"), lost);
  EXPECT_THAT(tutor.prompts("course-source").at(0), HasSubstr("DEAD URL: " + dead + "\n"));

  // The learner may keep an address that didn't answer; one that answered needs no keeping.
  const auto accept = [&](const std::string& url) {
    return desk.call("accept_custom_course_source", {{"id", id}, {"url", url}, {"accepted", true}});
  };
  const Json kept = accept(lost);
  EXPECT_EQ(kept.at("checks").at("pending_sources"), 0);
  // An address that is not listed also reads as false, so the check on the kept address proves
  // that it is both listed and accepted.
  const auto accepted = [](const Json& view, const std::string& url) {
    for (const auto& check : view.at("sources")) {
      if (check.at("url") == url) return check.at("accepted").get<bool>();
    }
    return false;
  };
  EXPECT_TRUE(accepted(kept, lost));
  const auto alive = pages.origin() + "/alive/traits";
  // The call is answered without a refusal, but the mark stays off because the page was there.
  EXPECT_FALSE(accepted(accept(alive), alive));
  EXPECT_EQ(desk.rejection("accept_custom_course_source",
                           {{"id", id}, {"url", "https://x.example/"}, {"accepted", true}}),
            "that source was not in the last fetch");
  EXPECT_EQ(desk.rejection("accept_custom_course_source",
                           {{"id", new_class()}, {"url", lost}, {"accepted", true}}),
            "the sources have not been fetched");
}

TEST_F(Builder, PracticeQuestionsFollowAPublishedClassOrABuiltInCourse) {
  const auto id = new_class();
  // The class exists here as a draft only, and practice questions need the published topics.
  EXPECT_EQ(
      desk.rejection("write_practice_questions", {{"courseId", id}, {"stage", "foundations"}}),
      "publish the class first; practice questions follow its published topics");
  // No tutor runs for a stage the course does not have, so none is blamed.
  EXPECT_EQ(desk.rejection("write_practice_questions",
                           {{"courseId", "system-design"}, {"stage", "recall"}}),
            "the recall stage has no topics to ask about");
  // The stage name is echoed in a form fit for one line. It is cut to 200 characters, here 7
  // before the run of b and 193 of it, and then the control characters are written as escapes, so
  // the text shown is longer than 200.
  EXPECT_EQ(
      desk.rejection(
          "write_practice_questions",
          {{"courseId", "system-design"}, {"stage", "a\x1b[31m\n" + std::string(300, 'b')}}),
      "the a\\u001b[31m\\u000a" + std::string(193, 'b') + "… stage has no topics to ask about");
  EXPECT_TRUE(tutor.prompts("practice").empty());

  std::string questions;
  std::size_t written = 0;
  // Questions must name topics the course really has, so the slugs are taken from the course
  // itself, five of them from the foundations stage. The comma after each object joins it to the
  // next, and the sixth is added without one.
  for (const auto& concept_row : db::all_concepts(db, "system-design")) {
    if (concept_row.brief->phase != "foundations" || written == 5) continue;
    questions += fmt::format(R"({{"topic": "{}", "label": "Reading the basics",
        "prompt": "Which comes first in {}?", "choices": ["a", "b", "c", "d"], "answer": "a",
        "explanation": "a is first."}},)",
                             concept_row.slug, concept_row.slug);
    ++written;
  }
  // Five good ones of the eight asked for, and one that is dropped: the reply says why.
  questions += R"({"topic": "x", "label": "L", "prompt": "P", "choices": ["a", "b", "c"],
      "answer": "a", "explanation": "E"})";
  // Guards the numbers below: with fewer than five topics in the stage, the bad question would not
  // be number 6.
  ASSERT_EQ(written, 5);
  tutor.answer("practice", R"({"questions": [)" + questions + "]}");
  const Json practice = desk.call("write_practice_questions",
                                  {{"courseId", "system-design"}, {"stage", "foundations"}});
  EXPECT_GE(practice.at("usable").get<int>(), 4);
  EXPECT_EQ(practice.at("asked"), 8);
  EXPECT_EQ(practice.at("added"), written);
  // Eight were asked for and six came back, which leaves two not written. The sixth also has too
  // few choices, but the unknown topic is the reason given.
  EXPECT_THAT(practice.at("dropped"), ElementsAre("question 6: topic \"x\" is not in the course",
                                                  "2 of the 8 were not written"));
  // Here working is a plain yes or no, unlike a class's view, where it is null or the name of the
  // job.
  EXPECT_FALSE(practice.at("working").get<bool>());
  EXPECT_THAT(json::text_at(practice, "/questions/0/id"),
              Optional(StartsWith("system-design-practice-")));
  EXPECT_THAT(tutor.prompts("practice").at(0),
              HasSubstr("practice questions for the \"Foundations\" stage"));

  // The id is made by the desk, so it is read from the reply instead of being spelled out.
  const auto question = *json::text_at(practice, "/questions/0/id");
  const Json voided =
      desk.call("void_practice_question",
                {{"courseId", "system-design"}, {"questionId", question}, {"reason", " repeats "}});
  // A voided question stays in the list with its reason but no longer counts as usable.
  EXPECT_EQ(voided.at("usable"), practice.at("usable").get<int>() - 1);
  EXPECT_EQ(json::at(voided, "/questions/0/voided"), true);
  EXPECT_EQ(json::at(voided, "/questions/0/void_reason"), "repeats");
  EXPECT_EQ(desk.rejection("void_practice_question",
                           {{"courseId", "system-design"}, {"questionId", "x"}, {"reason", ""}}),
            "that question is not among the practice questions");
  // The id is real but belongs to another course, and a course without practice questions is
  // refused on that ground first.
  EXPECT_EQ(desk.rejection("void_practice_question",
                           {{"courseId", "linux-bash"}, {"questionId", question}, {"reason", ""}}),
            "this class has no practice questions");
}

}  // namespace
}  // namespace reva::commands
