/*
 * Tests the whole path of a classroom lesson: body, metadata, repairs, sources and the editor's
 * audit. A test scripts the tutor's flawed answers, generates a lesson from the shared request and
 * then checks the exact list of calls, because every extra call has to be earned by a flaw. The
 * calls start with "lesson" and "metadata"; repairs follow, and the audit comes after them. A
 * lesson that cannot be mended ends in an error that starts with the same words, while one with
 * lesser faults is returned with notes.
 */
#include "generation/pipeline.hpp"

#include <future>

#include "base/error.hpp"
#include "base/text.hpp"
#include "fixture.hpp"
#include "generation/lesson/checks.hpp"
#include "generation/passes/review.hpp"
#include "support/loopback.hpp"

namespace reva::generator {
namespace {

using namespace testing;

constexpr auto guarantees_page = "https://etcd.io/docs/v3.5/learning/api_guarantees/";
constexpr auto refused = "lesson did not pass review: classroom course for system-design";

// Only the third score varies, and the others reach the quality floor of 4, so a test can tell
// which score caused an outcome.
std::string review(std::uint8_t specificity, std::vector<CourseEditorialIssue> issues) {
  return json::write(CourseEditorialReview{{4, 4, specificity, 5, 5, 5, 5}, std::move(issues)});
}

std::string metadata_with(const char* path, const Json& value) {
  Json metadata = json::parse(test::Tutor::usual("metadata.json"));
  metadata[Json::json_pointer{path}] = value;
  return json::write(metadata);
}

class Pipeline : public WithTutor {
 protected:
  // Every lesson that gets through is checked once more against the full rules, so each test that
  // generates one also proves that the result is valid as a whole.
  GeneratedCourse generate(std::stop_token stop = {}) {
    auto lesson = generate_classroom_course(generator, request, std::move(stop));
    EXPECT_EQ(validate_generated_course_for(lesson, request.budget), std::nullopt);
    return lesson;
  }

  std::string refusal() {
    return test::error_of([&] { generate(); });
  }

  /// Makes a page one of the topic's primary sources, and retrievable.
  void publish(const std::string& url) {
    // Storing the page beforehand lets the researcher deliver it without a network. A source that
    // is only added to the brief counts as one that could not be retrieved.
    researcher.store(url, {"Page at " + url, filler(200)});
    request.brief.primary_sources.push_back(url);
  }

  const std::string good = good_body();
  LessonRequest request{.contract = "THE CONTRACT",
                        .title = "CAP theorem",
                        .category = "fundamentals",
                        .course_id = "system-design",
                        .profile = {.subject_id = "system-design", .runner = "claude"}};
};

TEST_F(Pipeline, AGoodTutorTakesThreeCallsEvenWithoutANetwork) {
  request.dossier = "STRUGGLING: quorums";
  // This page is named but never stored, so it cannot be read. The lesson is written all the same
  // and says so in its research note.
  request.brief.primary_sources = {guarantees_page};
  const auto lesson = generate();

  EXPECT_THAT(tutor.calls(), ElementsAre("lesson", "metadata", "audit"));
  EXPECT_EQ(lesson.markdown, text::trim(good));
  EXPECT_THAT(lesson.review_notes, IsEmpty());
  EXPECT_THAT(lesson.research_note, Optional(HasSubstr("written: etcd.io could not be reached")));

  const auto prompt = tutor.prompts("lesson").at(0);
  EXPECT_THAT(prompt, Not(HasSubstr("{{")));
  std::size_t at = 0;
  for (const auto* block : {"PEDAGOGY CONTRACT", "STRUGGLING: quorums", "THE CONTRACT",
                            guarantees_page, "Topic: CAP theorem", "LENGTH AND PACE"}) {
    // Each search starts where the previous block was found, so this checks the order of the
    // blocks as well as their presence. The assertion must stop the test, since a failed search
    // leaves no position to go on from.
    ASSERT_NE(at = prompt.find(block, at), prompt.npos) << block;
  }
}

TEST_F(Pipeline, RunsOnTheProfilesRunnerAndFailsWithoutIt) {
  // Without its binary the profile's runner fails outright; no other runner steps in. Naming the
  // tutor's program as a custom runner then makes the same request work.
  files::remove(test::sandbox() / "bin/claude");
  EXPECT_EQ(refusal(), "agent binary not found");
  request.profile.runner = "custom";
  request.profile.custom_bin = test::Tutor::program();
  EXPECT_THAT(generate().research_note, Optional(StartsWith("No primary documentation was avail")));
}

TEST_F(Pipeline, StopsWhileTheTutorWorks) {
  tutor.hold("metadata");
  std::stop_source stop;
  auto running = std::async(std::launch::async, [&] { generate(stop.get_token()); });
  // Waiting for the second call makes sure that the stop arrives while the tutor is held in it and
  // not before the work has begun. The future then hands the exception over to this thread.
  EXPECT_TRUE(test::eventually([&] { return tutor.calls().size() == 2; }));
  stop.request_stop();
  EXPECT_THROW(running.get(), Stopped);
}

/// A flawed body, the repair it takes, an answer that mends it and one that does not.
struct Flaw {
  // Names the scope of the repair call, which is also the label of the test case.
  const char* repair;
  std::string body;
  std::string mending;
  std::string useless;
  // What follows the common start of the refusal.
  std::string refusal;
};

// Each mending answer is imperfect in a way the pipeline has to absorb: "deepen" adds a section
// nobody asked for, "hints" an unknown title, "plain-words" leaves out the hint line and "correct"
// misspells a heading. The result must still equal the good lesson. Each useless answer leaves its
// flaw in place; the one for "condense" is 100 words shorter but still over the limit.
std::vector<Flaw> flaws() {
  const auto good = good_body();
  const auto model = section_of(good, "Mental model");
  const auto stock = model + "\n\nLet us delve into it.";
  const auto one_diagram = text::replace_all(good, "```mermaid\nflow", "```text\nflow");
  // Only "condense" and "correct" get a second try; the other repairs give up after one useless
  // answer.
  const auto gave_up = " failed body validation after 2 same-provider corrections: course ";
  return {{"deepen", with_section(good, "Mental model", "*~1 min · Look.*\n\nToo short."),
           "## Mental model\n" + model + "\n## Key takeaways\nUnasked.", "Short.",
           " stayed too thin: the provider returned no longer text for any short section"},
          {"condense", good + filler(900), good, good + filler(800),
           gave_up + std::string{"is too long"}},
          {"hints", without_hint(good, "Mental model"),
           json::write(Json{{"Mental model", text::lines(model)[0]}, {"Unasked", "x"}}),
           R"({"Mental model": "Read it."})",
           ": the provider returned no usable reading hint for Mental model"},
          {"plain-words", with_section(good, "Mental model", stock),
           std::string{text::split_once(model, "\n")->second}, "Much was lost.",
           " still reads like a machine wrote it: no section came back rewritten"},
          {"correct", one_diagram, text::replace_all(good, "## Mental model", "# Mental Model"),
           one_diagram, gave_up + std::string{"has 1 mermaid diagram(s)"}}};
}

class Repair : public Pipeline, public WithParamInterface<Flaw> {};

TEST_P(Repair, MendsTheLesson) {
  tutor.answer("lesson", GetParam().body);
  tutor.answer(GetParam().repair, GetParam().mending);
  EXPECT_EQ(text::trim(generate().markdown), text::trim(good));
  // The repair comes after the metadata, and the editor sees only the mended lesson.
  EXPECT_THAT(tutor.calls(), ElementsAre("lesson", "metadata", GetParam().repair, "audit"));
}

TEST_P(Repair, OrTheLessonIsRefused) {
  tutor.answer("lesson", GetParam().body);
  tutor.answer(GetParam().repair, GetParam().useless);
  EXPECT_THAT(refusal(), StartsWith(refused + GetParam().refusal));
  // One or two tries, depending on the repair. After that the lesson is refused before an audit is
  // spent on it.
  EXPECT_THAT(tutor.prompts(GetParam().repair), SizeIs(AnyOf(1, 2)));
  EXPECT_THAT(tutor.prompts("audit"), IsEmpty());
}

// GoogleTest finds this by its name and argument, and shows the repair's name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const Flaw& flaw, std::ostream* out) { *out << flaw.repair; }

// The list is built when the tests are registered, before any fixture exists, so flaws() can rely
// only on functions that need none.
INSTANTIATE_TEST_SUITE_P(Each, Repair, ValuesIn(flaws()));

TEST_F(Pipeline, BadMetadataIsRepairedThenRewrittenTwiceAtMost) {
  // A letter where the text of a choice belongs: valid JSON that breaks a rule. It therefore
  // passes the JSON repair and is caught by validation, which asks for the metadata again.
  const auto lettered = metadata_with("/exit_questions/0/correct_answer", "B");
  tutor.answer("metadata", 1, "{ not JSON");
  tutor.answer("json-repair", lettered);
  generate();
  EXPECT_THAT(tutor.calls(), ElementsAre("lesson", "metadata", "json-repair", "metadata", "audit"));
  EXPECT_THAT(tutor.prompts("metadata").back(), HasSubstr("VALIDATION_FEEDBACK: exit question 1"));

  tutor.answer("metadata", lettered);
  request.contract = "… LEARNER LEVEL: ABSOLUTE BEGINNER …";
  EXPECT_THAT(refusal(), StartsWith(refused + std::string{" for an absolute beginner failed "
                                                          "assessment validation after 2 same-"}));
  // Two prompts from the first run, then three from the second: the first try and two corrections.
  EXPECT_THAT(tutor.prompts("metadata"), SizeIs(2 + 3));
}

TEST_F(Pipeline, TheReadingListKeepsOnlyLinksThatAnswerOrThatTheCurriculumNames) {
  const test::Loopback site{[](const auto& asked) {
    return test::Loopback::Reply{.status = asked.path == "/gone" ? 404 : 200};
  }};
  test::set_env("VELLACORD_WEB_ORIGIN", site.origin());
  const auto live = site.origin() + "/live";
  const auto gone = site.origin() + "/gone";
  // The leading space is trimmed from the first link, which makes the third a duplicate that is
  // dropped. The second answers with 404. The last cannot be reached but stays, with a remark,
  // because the brief names it.
  const std::vector<Resource> links{{"First", " " + live},
                                    {"Gone", gone},
                                    {"Again", live},
                                    {"Named", guarantees_page, "docs", "Useful."}};
  tutor.answer("metadata", metadata_with("/resources", json::to_value(links)));
  // This assignment replaces the list, so it has to come before publish(), which appends to it.
  request.brief.primary_sources = {guarantees_page};
  // With one source, no citation is asked for.
  publish("https://etcd.io/raft");

  const auto lesson = generate();
  EXPECT_THAT(lesson.resources,
              ElementsAre(FieldsAre("First", live, "", ""),
                          FieldsAre("Named", guarantees_page, "docs",
                                    StartsWith("Useful. (Named by the curriculum;")),
                          FieldsAre(_, "https://etcd.io/raft", "docs",
                                    "Primary source from etcd.io used to write this lesson.")));
  EXPECT_THAT(said.copy(), Contains("research: dropped unverifiable link " + gone));
  EXPECT_EQ(lesson.research_note, std::nullopt);
}

TEST_F(Pipeline, TooFewCitationsGetOneCorrection) {
  publish(guarantees_page);
  publish("https://etcd.io/raft/");
  // Named but not stored, so it does not count towards the two retrieved sources that must be
  // cited.
  request.brief.primary_sources.push_back("https://brooker.co.za/blog/2024/07/25/cap-again.html");
  // The good lesson already cites the guarantees page, so one more link is enough. It counts
  // although the stored address ends in a slash and this one does not.
  tutor.answer("citations", 1, good + "[Raft](https://etcd.io/raft)");
  const auto lesson = generate();
  EXPECT_THAT(tutor.calls(), ElementsAre("lesson", "metadata", "citations", "audit"));
  EXPECT_THAT(lesson.markdown, EndsWith("(https://etcd.io/raft)"));
  // Although the list was verified twice.
  EXPECT_THAT(lesson.resources.at(1).why, HasSubstr("refusals. (Named by"));
  EXPECT_THAT(text::split(lesson.resources.at(1).why, "(Named by"), SizeIs(2));

  tutor.answer("citations", good);
  EXPECT_EQ(refusal(), refused + std::string{" still cites only 1 of the 2 retrieved sources it "
                                             "must attribute, after one same-provider correction"});
}

TEST_F(Pipeline, ACitationCorrectionGoesThroughTheGateAgain) {
  publish("https://etcd.io/a");
  publish("https://etcd.io/b");
  // The correction cites both pages but is now too long, so it is condensed, and that answer loses
  // the citations again. Counting them only before the condensing would let this lesson through.
  tutor.answer("citations", good + "See https://etcd.io/a and https://etcd.io/b. " + filler(900));
  tutor.answer("condense", good);
  EXPECT_THAT(refusal(), HasSubstr("still cites only 0"));
}

TEST_F(Pipeline, TheEditorsIssuesAreCorrectedSectionBySection) {
  // The scores are high enough, yet the issues alone call for corrections. Both remarks on "Key
  // takeaways" go into one prompt, while "Assessment" is no section of the body and leads to new
  // metadata instead.
  tutor.answer("audit", 1,
               review(5, {{"Key takeaways", "Vague."},
                          {"Assessment", "Too easy."},
                          {"Key takeaways", "Repeats."}}));
  tutor.answer("audit-correction", filler(50));
  const auto lesson = generate();

  EXPECT_THAT(tutor.calls(),
              ElementsAre("lesson", "metadata", "audit", "audit-correction", "metadata", "audit"));
  EXPECT_THAT(tutor.prompts("audit-correction").at(0), HasSubstr("FEEDBACK:\nVague.\nRepeats.\n"));
  EXPECT_THAT(tutor.prompts("metadata").at(1), HasSubstr("; Assessment: Too easy.;"));
  const auto takeaways = section_of(good, "Key takeaways");
  EXPECT_EQ(lesson.markdown,
            with_section(good, "Key takeaways",
                         fmt::format("{}\n\n{}", text::lines(takeaways)[0], filler(50))));
  EXPECT_THAT(lesson.review_notes, IsEmpty());
}

TEST_F(Pipeline, AnEditorsCorrectionCannotSlipPastTheFixedChecks) {
  tutor.answer("audit", 1, review(3, {{"Mental model", "Vague."}}));
  // The new text drops the section's diagram. The body checks run again and ask for a correction,
  // which lacks the diagram too, so the lesson is refused.
  tutor.answer("audit-correction", filler(100));
  tutor.answer("correct", with_section(good, "Mental model", "*~1 min · Look.*\n\n" + filler(100)));
  EXPECT_THAT(refusal(), HasSubstr("corrections: course has 1 mermaid diagram(s)"));
}

TEST_F(Pipeline, TheThirdFailedAuditShipsWithNotesUnlessAScoreIsBelowThree) {
  // The same report comes back every time: two rounds of new metadata, then a third audit that
  // decides. A score of 3 misses the floor of 4 but still ships with notes, while a score of 2 is
  // refused.
  tutor.answer("audit", review(3, {{"Assessment", "Too easy."}}));
  const std::string floor = "editor rated the submitted course below the 4/5 quality floor: ";
  EXPECT_THAT(generate().review_notes,
              ElementsAre("Assessment: Too easy.", floor + "specificity=3"));
  EXPECT_THAT(tutor.calls(),
              ElementsAre("lesson", "metadata", "audit", "metadata", "audit", "metadata", "audit"));

  tutor.answer("audit", review(2, {{"Assessment", "Too easy."}}));
  EXPECT_EQ(refusal(), refused + (" failed its final editorial audit: " + floor) +
                           "specificity=2; Assessment: Too easy.");
}

TEST_F(Pipeline, AnEditorMustSayWhatToCorrect) {
  // A low score without an issue, a score above 5, a title in the wrong case and a blank remark:
  // none tells the pipeline which section to correct.
  for (const auto& report : {review(3, {}), review(6, {}), review(5, {{"mental model", "Vague."}}),
                             review(5, {{"Mental model", " "}})}) {
    tutor.answer("audit", report);
    EXPECT_THAT(refusal(), HasSubstr("did not identify a valid section")) << report;
  }
  tutor.answer("audit", review(5, {{"Mental model", "Vague."}}));
  // A heading with nothing below it is an empty correction, not a wish to empty the section.
  tutor.answer("audit-correction", "## Mental model");
  EXPECT_THAT(refusal(), EndsWith("The editor returned no corrected text for Mental model."));
}

}  // namespace
}  // namespace reva::generator
