// What the flow makes of an agent pass's answer: the record it keeps, the plan it accepts, and the
// take's one repair.
#include <gmock/gmock.h>

#include "video/flow/answer.hpp"
#include "video/takes.hpp"

namespace reva::video::flow {
namespace {

using namespace testing;
using Kind = Pass::Kind;

class Answers : public test::Takes {
 protected:
  std::optional<Halt> answer(Pass pass, const std::optional<Json>& value,
                             const std::string& text = "") {
    return take_answer(desk, row, folder, folder.brief(), pass, value, text);
  }
  static Json as_json(const script::Plan& plan) { return json::to_value(plan); }
  static std::string text_of(const std::optional<script::Plan>& plan) {
    return plan ? json::write(as_json(*plan)) : "(none)";
  }

  Row row = take();
  take::Files folder = files(row);
  script::Plan good = test::plan();
};

TEST_F(Answers, ARefusedAnswerIsKeptForItsOneRepairAndARefusalAfterItFailsTheTake) {
  const std::string quoting =
      "Here it is. Which layer answers a request when the cache holds a fresh copy of the page?";
  EXPECT_FALSE(answer({Kind::Lens, 2}, std::nullopt, quoting));
  const auto kept = folder.read<take::Answer>("stages/lens-2.json");
  ASSERT_TRUE(kept);
  EXPECT_FALSE(kept->json);
  EXPECT_EQ(kept->text, "(removed: it repeated the lesson's knowledge check)");
  ASSERT_EQ(kept->problems.size(), 1);
  EXPECT_EQ(kept->problems[0].message,
            "The answer was not JSON. Answer with one JSON object in the plan's format.");
  EXPECT_EQ(folder.progress().repair_of, "lens-2");
  EXPECT_FALSE(folder.plan());

  // The repair is done under the name of the pass it repaired.
  EXPECT_FALSE(answer({Kind::Repair}, as_json(good), "ignored"));
  auto progress = folder.progress();
  EXPECT_THAT(progress.done, ElementsAre("lens-2"));
  EXPECT_FALSE(progress.repair_of);
  EXPECT_TRUE(progress.repaired);
  EXPECT_EQ(text_of(folder.plan()), text_of(good));
  EXPECT_FALSE(folder.read<take::Answer>("stages/repair.json")->text);

  const auto failed = answer({Kind::Review}, Json{{"script", 1}});
  ASSERT_TRUE(failed && failed->as<Halt::Failure>());
  EXPECT_THAT(failed->as<Halt::Failure>()->message,
              StartsWith("Vellacord's check refused the plan, and this take's one repair is "
                         "spent: The answer doesn't match the plan's format: "));
  EXPECT_TRUE(folder.progress().invalid);
  EXPECT_EQ(text_of(folder.plan()), text_of(good));
}

TEST_F(Answers, ARepairOfATrimIsHeldToTheStrictLength) {
  // Seven lines of 30 words run past the template's 99 s, with no ranked cut to save it.
  auto long_plan = good;
  for (auto& line : long_plan.script.lines) {
    if (line.id == "l1") continue;
    line.spoken =
        "A cache keeps a copy of each answer close to the reader, so the next request for that "
        "same page comes back fast and the origin can rest a while.";
  }
  long_plan.script.cuts.clear();
  long_plan.script = std::move(long_plan.script).with_estimates();

  folder.write(".vellacord/progress.json", take::Progress{.done = {"plan"}, .repair_of = "plan"});
  EXPECT_FALSE(answer({Kind::Repair}, as_json(long_plan)));
  EXPECT_EQ(text_of(folder.plan()), text_of(long_plan));

  folder.write(".vellacord/progress.json",
               take::Progress{.done = {"plan", "review"}, .repair_of = "trim"});
  const auto repaired = answer({Kind::Repair}, as_json(long_plan));
  ASSERT_TRUE(repaired && repaired->as<Halt::Failure>());
  EXPECT_THAT(repaired->as<Halt::Failure>()->message,
              AllOf(StartsWith("Vellacord's check still refused the plan after its one repair: "
                               "The script runs "),
                    HasSubstr("more than 10% over the 90 s")));
  EXPECT_FALSE(folder.progress().repair_of);

  const auto refused = answer({Kind::Trim}, as_json(long_plan));
  ASSERT_TRUE(refused && refused->as<Halt::Failure>());
  EXPECT_THAT(refused->as<Halt::Failure>()->message,
              StartsWith("Vellacord's check refused the plan, and this take's one repair is "
                         "spent: The script runs "));
}

TEST_F(Answers, ARevisionIsKeptOnlyWhenItChangesTheMarkedLinesAlone) {
  folder.write("plan.json", good);
  folder.write("marks.json", std::vector<take::Mark>{{"l3", "Say it shorter."}});
  folder.write(
      ".vellacord/progress.json",
      take::Progress{.done = {"plan", "review"}, .revising = true, .reached_script = true});

  auto strays = good;
  strays.script.lines[1].spoken = "Then, how a hit is served.";
  strays.script.lines[2].spoken = "A hit comes from memory.";
  const auto refused = answer({Kind::Revise}, as_json(strays));
  ASSERT_TRUE(refused && refused->as<Halt::AtGate>());
  EXPECT_EQ(refused->as<Halt::AtGate>()->stage, "script");
  EXPECT_EQ(refused->as<Halt::AtGate>()->detail,
            "The revision wasn't kept: l2: The revision changed this line, which you didn't mark. "
            "Your script and your marks are as they were.");
  EXPECT_EQ(text_of(folder.plan()), text_of(good));
  EXPECT_THAT(folder.marks(), SizeIs(1));
  EXPECT_FALSE(folder.progress().revising);

  auto kept = good;
  kept.script.lines[2].spoken = "A hit comes from memory.";
  EXPECT_FALSE(answer({Kind::Revise}, as_json(kept)));
  EXPECT_EQ(folder.plan()->script.lines[2].spoken, "A hit comes from memory.");
  EXPECT_THAT(folder.marks(), IsEmpty());
}

}  // namespace
}  // namespace reva::video::flow
