/*
 * Builds a complete sample course and takes it through the store until it is marked as read. A
 * small builder fills in each topic from its slug, and the draft chains six such topics by their
 * prerequisites. The last function stores that draft, then records a review, a check for each
 * cited page and the reading, each step using the id of the stored class.
 */
#include "support/own_class.hpp"

#include <fmt/core.h>

#include "custom/review.hpp"
#include "custom/sources.hpp"

namespace reva::test {

using namespace domain::custom;

namespace {

// The slug is worked into the title, the outcome, the scenario and both page addresses, so topics
// differ without being written out. For "traits" the title is "Working with traits" and the pages
// end in "book/traits.html" and "reference/traits.html".
DraftTopic topic(std::string slug, std::string phase, bool core,
                 std::vector<std::string> prereqs = {}) {
  DraftTopic made{.slug = slug,
                  .title = fmt::format("Working with {}", slug),
                  .category = "language",
                  .prereqs = std::move(prereqs)};
  auto& brief = made.curriculum;
  brief.phase = std::move(phase);
  brief.core = core;
  brief.learner_outcome = fmt::format("Explain how {} shapes a program and show it in code", slug);
  brief.mechanisms = {fmt::format("the {} rules", slug), "what the compiler checks"};
  brief.production_scenario = fmt::format(
      "A service in production fails because {} was misunderstood by a colleague", slug);
  brief.misconceptions = {fmt::format("{} costs time when the program runs", slug)};
  brief.evidence = "the learner predicts the compiler output correctly";
  brief.artifact = "a small crate that grows with each topic";
  brief.primary_sources = {fmt::format("https://doc.rust-lang.org/book/{}.html", slug),
                           fmt::format("https://doc.rust-lang.org/reference/{}.html", slug)};
  return made;
}

}  // namespace

// Each prerequisite names a topic listed before it: borrowing needs ownership, lifetimes needs
// borrowing, and traits, which needs lifetimes, leads to both async-io and macros. A slug changed
// here must also change in the lists that name it.
CourseDraft valid_draft(std::string_view id) {
  return {
      .id = std::string{id},
      .label = "Rust",
      .native_label = "",
      .short_code = "RS",
      .title = "Rust from the ground up",
      .summary = "A course on writing safe systems programs in Rust.",
      .context =
          "Teach through small programs that the learner compiles and runs, naming the rule "
          "the compiler applies before any tool is shown.",
      .outcome =
          "Write, test and ship a small command-line program in Rust that reads files and "
          "handles its errors without panicking.",
      .environment = "cargo on Linux",
      .source_hosts = {"doc.rust-lang.org"},
      .entry_points = default_stages(),
      .topics = {topic("ownership", "foundations", true),
                 topic("borrowing", "foundations", false, {"ownership"}),
                 topic("lifetimes", "mechanisms", true, {"borrowing"}),
                 topic("traits", "production", true, {"lifetimes"}),
                 topic("async-io", "synthesis", true, {"traits"}),
                 topic("macros", "elective", false, {"traits"})},
  };
}

CourseBrief rust_brief() {
  return {.title = "Rust",
          .outcome = "write safe command-line programs in Rust",
          .background = "some Python",
          .trusted_hosts = {"doc.rust-lang.org"}};
}

CustomCourseView ready_class(Connection& db, const CourseBrief& brief) {
  const auto created = create(db, brief, "manual");
  // The draft takes the id that creation returned, not its own default, so the two agree whatever
  // title the brief has.
  auto view = save_draft(db, created.id, valid_draft(created.id));
  save_review(db, view.id, {});
  std::vector<SourceCheck> checks;
  for (const auto& topic : view.draft.topics) {
    // Six topics with two pages each give twelve checks, marked reachable here without a fetch.
    for (const auto& url : topic.curriculum.primary_sources) {
      checks.push_back({.topic = topic.slug, .url = url, .state = std::string{reachable}});
    }
  }
  save_sources(db, view.id, checks);
  return mark_read(db, view.id, true);
}

}  // namespace reva::test
