/*
 * Pins the plan check's findings word for word, along with the two helpers for dashes and id
 * shapes. A good plan from the fixture is the starting point: a test spoils a copy, runs the check
 * on it and looks for the expected sentence. The check answers with either a length, when the plan
 * passes, or a list of problems, and the fixture flattens the latter into plain strings. Changing
 * a rule's wording, or the good plan's lines, chapters or frames, therefore means changing the
 * table here too.
 */
#include "video/script/check.hpp"

#include <functional>

#include <gmock/gmock.h>

#include "fixture.hpp"

namespace reva::video::script {
namespace {

using namespace testing;
using agents::VideoTier;

struct Checking : Test {
  // With length_rule off, a script that runs too long is not refused for its length; the other
  // arguments come from the fixture's lesson, knowledge check and bans.
  Checked run(const Plan& plan, bool length_rule = true,
              VideoTier tier = VideoTier::Template) const {
    return check(plan, {lesson, check_text, bans, nullptr, tier}, length_rule);
  }
  // Turns the problems into the strings the table compares. A problem with a place is written as
  // place, colon, message, so one at "l2" reads "l2: Two lines share this id."; one without a
  // place is the bare message. The length rule is on.
  std::vector<std::string> findings(const Plan& plan, VideoTier tier = VideoTier::Template) const {
    const auto checked = run(plan, true, tier);
    std::vector<std::string> written;
    // get_if gives null when the check returned a length, so a plan that passes yields an empty
    // list.
    if (const auto* problems = std::get_if<std::vector<Problem>>(&checked)) {
      for (const auto& problem : *problems) {
        written.push_back(problem.at ? *problem.at + ": " + problem.message : problem.message);
      }
    }
    return written;
  }

  lesson::LessonSource lesson = test::lesson();
  lesson::CheckText check_text = test::check_text();
  std::vector<std::string> bans = test::bans;
};

TEST_F(Checking, AGoodPlanGivesItsMeasure) {
  // Two fresh plans are measured and their JSON compared, so the same plan has to give the same
  // measure. On a refusal the assertion prints the findings, which tell what is wrong with the
  // fixture's plan.
  const auto checked = run(test::plan());
  ASSERT_TRUE(std::holds_alternative<Length>(checked))
      << testing::PrintToString(findings(test::plan()));
  EXPECT_EQ(json::write(std::get<Length>(checked)),
            json::write(std::get<Length>(run(test::plan()))));
}

// One row of the table: the exact sentence expected, with its place in front if it has one, and
// the change to a good plan that must bring it out.
struct Rule {
  std::string finding;
  std::function<void(Plan&)> spoil;
};

/// Each rule of the check, refusing a plan spoilt in one place with its own sentence.
TEST_F(Checking, EveryRuleRefusesABadPlanWithItsSentence) {
  // Exactly ten words, so the rows below can count by it: three copies make the 30 words a line
  // may have, one more word makes 31, and one copy with " a b c" makes the 13 that on-screen text
  // may not have.
  const std::string long_words = "one two three four five six seven eight nine ten";
  // Counts from zero while the ids count from one, so line(p, 2) is l3 and frame(p, 2) is f3. at()
  // throws on an index past the end, so a shortened fixture plan fails loudly.
  const auto line = [](Plan& plan, std::size_t n) -> Line& { return plan.script.lines.at(n); };
  const auto frame = [](Plan& plan, std::size_t n) -> Frame& {
    return plan.storyboard.frames.at(n);
  };
  const std::vector<Rule> rules{
      {"The video has no title.", [](Plan& p) { p.script.title = "  "; }},
      {"The title is longer than 8 words.",
       [](Plan& p) { p.script.title = "one two three four five six seven eight nine"; }},
      {"The title uses a dash; break the clause with a comma, a colon or a full stop.",
       [](Plan& p) { p.script.title = "Caches \u2014 fast"; }},
      {"The title repeats words from the lesson's knowledge check; say it another way.",
       [](Plan& p) { p.script.title = "the cache holds a fresh copy of"; }},
      {"The script has no chapters.", [](Plan& p) { p.script.chapters.clear(); }},
      {"1c: A chapter id starts with a letter and holds only letters, digits, - and _.",
       [](Plan& p) {
         // The chapter's lines are renamed with it; otherwise they would name a chapter that is no
         // longer in the list.
         p.script.chapters[0].id = "1c";
         for (auto& l : p.script.lines)
           if (l.chapter == "c1") l.chapter = "1c";
       }},
      {"c2: Two chapters share this id.", [](Plan& p) { p.script.chapters[2].id = "c2"; }},
      {"c3: The chapter has no title.", [](Plan& p) { p.script.chapters[2].title = ""; }},
      {"c3: The chapter title uses a dash; break the clause with a comma, a colon or a full stop.",
       [](Plan& p) { p.script.chapters[2].title = "What - it buys"; }},
      {"c3: The chapter title repeats words from the lesson's knowledge check, which never "
       "appears in a video; say it another way or drop it.",
       [](Plan& p) { p.script.chapters[2].title = "when the cache holds a fresh copy"; }},
      {"The script has no lines.", [](Plan& p) { p.script.lines.clear(); }},
      {"l2: The hook must be the first line.", [](Plan& p) { p.script.hook_line_id = "l2"; }},
      {"hook_line_id names no line of the script.", [](Plan& p) { p.script.hook_line_id = "l9"; }},
      {"l 3: A line id starts with a letter and holds only letters, digits, - and _.",
       [&](Plan& p) {
         // The frame that carries this line gets the new id as well, so it doesn't end up naming a
         // line that is gone.
         line(p, 2).id = "l 3";
         frame(p, 2).line_ids = {"l 3"};
       }},
      {"l2: Two lines share this id.", [&](Plan& p) { line(p, 2).id = "l2"; }},
      {"l8: The line's chapter \"c9\" is not in the chapter list.",
       [&](Plan& p) { line(p, 7).chapter = "c9"; }},
      {"l4: A chapter's lines must be consecutive.",
       [&](Plan& p) {
         // l2 to l4 now read c1, c3, c1. The finding falls on l4, where c1 comes back after
         // another chapter has begun.
         line(p, 1).chapter = "c1";
         line(p, 2).chapter = "c3";
         line(p, 3).chapter = "c1";
       }},
      {"The lines take the chapters out of their listed order.",
       [](Plan& p) { std::swap(p.script.chapters[1], p.script.chapters[2]); }},
      {"l7: The line has nothing to say.", [&](Plan& p) { line(p, 6).spoken = " - "; }},
      {"l7: The line has 31 spoken words; split it, at most 30 a line.",
       [&](Plan& p) {
         // 3 × 10 + 1 = 31 words, one past the limit.
         line(p, 6).spoken = long_words + " " + long_words + " " + long_words + " more";
       }},
      {"l7: The on-screen text has 13 words; at most 12.",
       [&](Plan& p) { line(p, 6).on_screen = long_words + " a b c"; }},
      {"l3: The on-screen text repeats the narration; label or show instead.",
       [&](Plan& p) { line(p, 2).on_screen = "straight from memory so"; }},
      {"l3: The spoken text uses a dash; break the clause with a comma, a colon or a full stop.",
       [&](Plan& p) { line(p, 2).spoken = "A hit comes from memory \u2013 fast."; }},
      {"l3: The on-screen text uses a dash; break the clause with a comma, a colon or a full "
       "stop.",
       [&](Plan& p) { line(p, 2).on_screen = "Hits -- skip"; }},
      {"l3: The line repeats words from the lesson's knowledge check, which never appears in a "
       "video; say it another way or drop it.",
       [&](Plan& p) { line(p, 2).spoken = "It answers a request when the cache holds it."; }},
      {"l3: A lesson or simplified line names its section.",
       [&](Plan& p) { line(p, 2).source.section = " "; }},
      {"l3: The lesson has no section \"Internals\".",
       [&](Plan& p) { line(p, 2).source.section = " Internals "; }},
      {"l3: The lesson has no section \"In\\u000aner\\u202e\".",
       [&](Plan& p) { line(p, 2).source.section = "In\nner\u202E"; }},
      {"l4: A primary-source line gives the source's URL.",
       [&](Plan& p) { line(p, 3).source.url.reset(); }},
      {"l4: The URL is not one the lesson cites; use only its listed sources.",
       [&](Plan& p) { line(p, 3).source.url = "https://elsewhere.example/"; }},
      {"l3: The lesson has no section \"Jokes\".",
       [&](Plan& p) {
         // An analogy need not be a lesson line to be held to this: once it names a section, that
         // section has to exist.
         line(p, 2).source = {SourceKind::Analogy, "Jokes", std::nullopt};
       }},
      {"l6: A code visual names the lesson's part it shows.",
       [&](Plan& p) { line(p, 5).visual.ref.reset(); }},
      {"l3: A card visual can't show \"diagram:1\".",
       [&](Plan& p) { line(p, 2).visual.ref = "diagram:1"; }},
      {"l1: A title visual can't show \"callout:1\".",
       [&](Plan& p) { line(p, 0).visual.ref = "callout:1"; }},
      {"l5: \"diagram:9\" is not in the lesson's list of parts.",
       [&](Plan& p) { line(p, 4).visual.ref = "diagram:9"; }},
      {"l4: A quote's source is primary, with the URL of the source its ref names.",
       [&](Plan& p) {
         // The line stays a quote on screen, but its source is now the lesson and has no URL, so
         // both halves of the rule are broken.
         line(p, 3).source = {SourceKind::Lesson, "Core mechanics", std::nullopt};
       }},
      {"l4: A quote shows the words it quotes on screen.",
       [&](Plan& p) { line(p, 3).on_screen = ""; }},
      {"l4: A quote shows only words the lesson quotes, exactly as it has them.",
       [&](Plan& p) { line(p, 3).on_screen = "served from disk"; }},
      {"c3: The chapter has no lines.",
       [&](Plan& p) {
         // l7 and l8 are the lines of c3; moved to c2 they leave c3 in the list with nothing in
         // it, while c2's own lines stay consecutive.
         line(p, 6).chapter = "c2";
         line(p, 7).chapter = "c2";
       }},
      {"A still-open note uses a dash; break the clause with a comma, a colon or a full stop.",
       [](Plan& p) { p.script.still_open = {"Freshness \u2014 unclear."}; }},
      {"A still-open note repeats words from the lesson's knowledge check, which never appears "
       "in a video; say it another way or drop it.",
       [](Plan& p) { p.script.still_open = {"Which layer answers a request when it is fresh?"}; }},
      {"The ban \"No jargon!\" is not in bans_checked.",
       [](Plan& p) { p.script.bans_checked.clear(); }},
      {"cut 1: The cut names no lines.", [](Plan& p) { p.script.cuts[0].line_ids.clear(); }},
      {"cut 1: The hook is never cut.", [](Plan& p) { p.script.cuts[0].line_ids = {"l1"}; }},
      {"cut 1: The cut names \"l9\", which is not a line.",
       [](Plan& p) { p.script.cuts[0].line_ids = {"l9"}; }},
      {"cut 1: The cut doesn't say why.", [](Plan& p) { p.script.cuts[0].why = ""; }},
      {"cut 1: Its reason uses a dash; break the clause with a comma, a colon or a full stop.",
       [](Plan& p) { p.script.cuts[0].why = "Repeats \u2014 the diagram."; }},
      {"cut 1: Its reason repeats words from the lesson's knowledge check, which never appears "
       "in a video; say it another way or drop it.",
       [](Plan& p) { p.script.cuts[0].why = "It says the cache holds a fresh copy of it."; }},
      {"The script runs 102 s, more than 10% over the 90 s this video may take. Rank cuts that "
       "save at least 13 s, or shorten lines.",
       [&](Plan& p) {
         // Seven lines, l2 to l8, of 30 words each: long enough together to break the length rule,
         // yet each within the limit for a single line. The allowance is 90 s plus 10%, so 99 s,
         // and this script runs 102 s.
         for (std::size_t n = 1; n < 8; ++n) {
           line(p, n).spoken = long_words + " " + long_words + " " + long_words;
         }
         // Ranked cuts count towards the length, so with none left nothing can excuse the overrun.
         p.script.cuts.clear();
       }},
      {"The storyboard has no frames.", [](Plan& p) { p.storyboard.frames.clear(); }},
      {"The storyboard has 9 frames; a template recap has at most 8.",
       [](Plan& p) {
         // The good plan has seven frames. One more would reach the limit of eight, so it takes
         // two to break it.
         p.storyboard.frames.push_back({"f8", {}, Template::Card, ""});
         p.storyboard.frames.push_back({"f9", {}, Template::Card, ""});
       }},
      {"f-: Two frames share this id.",
       [&](Plan& p) {
         // "f-" has a valid shape, since a dash may stand anywhere after the first letter, so the
         // finding is about the repeated id.
         frame(p, 1).id = "f-";
         frame(p, 2).id = "f-";
       }},
      {"9f: A frame id starts with a letter and holds only letters, digits, - and _.",
       [&](Plan& p) { frame(p, 1).id = "9f"; }},
      {"f8: The frame carries no lines.",
       [](Plan& p) {
         // This is the eighth frame, still within the limit, so the count is not what is refused
         // here.
         p.storyboard.frames.push_back({"f8", {}, Template::Card, ""});
       }},
      {"f2: Only the first frame may be a title frame.",
       [&](Plan& p) { frame(p, 1).template_ = Template::Title; }},
      {"f7: A list frame carries two to four lines, one item each.",
       [&](Plan& p) {
         // The list frame keeps l7 alone, one short of the two it needs. l8 moves to a new card
         // frame, so the frames still carry every line once and in order.
         frame(p, 6).line_ids = {"l7"};
         p.storyboard.frames.push_back({"f8", {"l8"}, Template::Card, ""});
       }},
      {"f3: The frame's notes run past 40 words.",
       [&](Plan& p) {
         frame(p, 2).notes = "";
         // 41 words, one past the limit of 40.
         for (int n = 0; n < 41; ++n) frame(p, 2).notes += "word ";
       }},
      {"f3: The frame's notes uses a dash; break the clause with a comma, a colon or a full "
       "stop.",
       [&](Plan& p) { frame(p, 2).notes = "The card \u2014 alone."; }},
      {"f3: The frame's notes repeats words from the lesson's knowledge check, which never "
       "appears in a video; say it another way or drop it.",
       [&](Plan& p) { frame(p, 2).notes = "Shows the cache holds a fresh copy of the page."; }},
      {"f3: The frame carries \"l9\", which is not a line.",
       [&](Plan& p) { frame(p, 2).line_ids = {"l9"}; }},
      {"f3: Line l3 is a card visual on a quote frame.",
       [&](Plan& p) { frame(p, 2).template_ = Template::Quote; }},
      {"f5: A diagram or code frame shows one ref.",
       [&](Plan& p) {
         // f5 takes over l6 from f6, and the two lines then show different diagrams, which a
         // single frame can't do.
         frame(p, 4).line_ids = {"l5", "l6"};
         frame(p, 5).line_ids = {};
         line(p, 5).visual = {VisualKind::Diagram, "diagram:1 "};
         line(p, 4).visual.ref = "diagram:2";
       }},
      {"The frames must carry every line once, in speaking order.",
       [&](Plan& p) { std::swap(frame(p, 2).line_ids, frame(p, 3).line_ids); }},
      {"Some text in the plan repeats words from the lesson's knowledge check, which never "
       "appears in a video; say it another way or drop it.",
       [&](Plan& p) { line(p, 2).source.section = "when the cache holds a fresh copy"; }},
  };
  for (const auto& rule : rules) {
    // A fresh plan for each rule, so that one row's damage doesn't carry over into the next.
    auto plan = test::plan();
    rule.spoil(plan);
    // Contains, not an exact list: one change may break several rules, as clearing all the lines
    // also leaves the frames naming lines that are gone. A row claims only that its own sentence
    // is among the findings.
    EXPECT_THAT(findings(plan), Contains(rule.finding))
        << "spoilt for: " << rule.finding << "\n  got " << PrintToString(findings(plan));
  }
}

TEST_F(Checking, AQuoteOfTheCheckInOneTextSilencesTheWholePlanRule) {
  auto plan = test::plan();
  plan.script.chapters[2].title = "when the cache holds a fresh copy";
  // On its own this quote brings out the whole-plan sentence, as the table's last row shows. With
  // the chapter title above also quoting the check, only the sentence with a place is wanted, so
  // the same trouble isn't reported twice.
  plan.script.lines[2].source.section = "when the cache holds a fresh copy";
  const auto found = findings(plan);
  EXPECT_THAT(found, Not(Contains(HasSubstr("Some text in the plan"))));
  EXPECT_THAT(found, Contains(HasSubstr("c3: The chapter title repeats")));
}

TEST_F(Checking, AnOverLongScriptWhoseCutsSaveEnoughOrWithTheRuleOffPasses) {
  auto plan = test::plan();
  // 20 words in each of the seven lines after the first: too long for the video, but no single
  // line breaks its own limit of 30.
  for (std::size_t n = 1; n < 8; ++n) {
    plan.script.lines[n].spoken =
        "one two three four five six seven eight nine ten one two three "
        "four five six seven eight nine ten";
  }
  // The same overlong text passes once the length rule is off.
  EXPECT_TRUE(std::holds_alternative<Length>(run(plan, false)));
  // The cut leaves out l1, because the hook may not be cut. The 20 seconds it claims to save are
  // enough to let the script through with the rule on.
  plan.script.cuts[0].line_ids = {"l2", "l3"};
  plan.script.cuts[0].saves_seconds = 20;
  EXPECT_TRUE(std::holds_alternative<Length>(run(plan, true)));
}

// writing() gives nothing for acceptable text. Otherwise it gives the end of a sentence without
// subject or full stop, which the check completes: "The title" + "uses a dash; …" + ".".
TEST(Writing, FindsDashesAndHardTellsButNotHyphenatedWords) {
  // A hyphen inside a word is fine; the next line shows that one standing between spaces counts as
  // a dash.
  EXPECT_EQ(writing("an x-ray of the cache"), std::nullopt);
  EXPECT_EQ(writing("fast - and cheap"),
            "uses a dash; break the clause with a comma, a colon or a full stop");
  EXPECT_THAT(writing("Let us delve into the tapestry of caches."),
              Optional(StartsWith("reads like a machine wrote it: \"")));
}

TEST(Ids, HaveTheirOneShape) {
  for (const auto* good : {"c1", "Intro_2", "a-b"}) EXPECT_TRUE(valid_id(good)) << good;
  // The accented letter in the fourth id is not accepted as a first letter, so letters here means
  // the unaccented ones. The empty string has no first letter at all.
  for (const auto* bad : {"1c", "-c", "c 1", "\u00e91", ""}) EXPECT_FALSE(valid_id(bad)) << bad;
  // Each character is allowed here; it is the length of 41 that is refused.
  EXPECT_FALSE(valid_id(std::string(41, 'a')));
}

}  // namespace
}  // namespace reva::video::script
