// Importing, reviewing and publishing a class file of 4 MB beside one of a tenth the size. The
// tutor answers at once, so all of the time is the desk's: reading, normalising and checking the
// draft, the prompt, seeding its topics.

#include <gtest/gtest.h>

#include "bench/report.hpp"
#include "custom/class_file.hpp"
#include "custom/sources.hpp"
#include "storage/setup.hpp"
#include "support/database.hpp"
#include "support/desk.hpp"
#include "support/own_class.hpp"
#include "support/tutor.hpp"

namespace reva::bench {
namespace {

using namespace domain::custom;
using test::Desk;

/// Sixty topics of this size, indented, come to just under the 4 MB a class file may have.
constexpr std::size_t topic_bytes = 60'000;

/// A valid class of this many topics, each about `topic_bytes` long.
std::string class_file_of(std::size_t topics) {
  const auto model = test::valid_draft();
  CourseDraft draft = model;
  draft.topics.clear();
  for (std::size_t index = 0; index < topics; ++index) {
    auto topic = model.topics[index % model.topics.size()];
    topic.slug = fmt::format("{}-{}", topic.slug, index);
    topic.title = fmt::format("{} in part {}", topic.title, index);
    topic.prereqs.clear();
    auto& mechanisms = topic.curriculum.mechanisms;
    for (std::size_t mechanism = 0; json::pretty(topic).size() < topic_bytes; ++mechanism) {
      mechanisms.push_back(fmt::format(
          "rule {} of part {}: the compiler tracks which binding owns each value and frees it "
          "when that binding goes out of scope",
          mechanism, index));
    }
    draft.topics.push_back(std::move(topic));
  }
  return json::pretty(ClassFile{.format = std::string{class_file_format},
                                .exported_at = "2026-01-01T00:00:00+00:00",
                                .brief = test::rust_brief(),
                                .draft = draft});
}

struct Timings {
  double megabytes = 0;
  double importing = 0;
  double reviewing = 0;
  double publishing = 0;

  double whole() const { return importing + reviewing + publishing; }
};

Timings measure(std::size_t topics) {
  files::remove(Desk::data_folder());
  Connection db = test::seeded_database();
  // The builder's tutor works only on a desk that is set up.
  db::mark_set_up(db);
  const test::Tutor tutor;
  Desk desk;
  const std::string text = class_file_of(topics);
  Timings timings{.megabytes = static_cast<double>(text.size()) / 1e6};

  std::string id;
  timings.importing = milliseconds([&] {
    id = desk.call("import_custom_course", {{"text", text}}).at("id").get<std::string>();
  });
  timings.reviewing = milliseconds([&] {
    const Json reviewed = desk.call("review_custom_course", {{"id", id}});
    for (std::size_t index = 0; index < reviewed.at("review").size(); ++index) {
      desk.call("resolve_custom_course_finding",
                {{"id", id}, {"index", index}, {"status", "dismissed"}, {"note", "seen"}});
    }
  });

  std::vector<SourceCheck> checks;
  for (const auto& topic : get(db, id).draft.topics) {
    for (const auto& url : topic.curriculum.primary_sources) {
      checks.push_back({.topic = topic.slug, .url = url, .state = std::string{reachable}});
    }
  }
  save_sources(db, id, checks);
  desk.call("mark_custom_course_read", {{"id", id}, {"read", true}});

  timings.publishing = milliseconds([&] { desk.call("publish_custom_course", {{"id", id}}); });
  return timings;
}

TEST(Speed, ClassFiles) {
  // A class has six topics at least.
  const Timings small = measure(6);
  const Timings large = measure(sized(60, 12));
  const auto cell = [](double ms) { return fmt::format("{:.0f} ms", ms); };
  fmt::print("\n| class file | import | review | publish | all three |\n|---|---|---|---|---|\n");
  for (const auto* timings : {&small, &large}) {
    fmt::print("| {:.1f} MB | {} | {} | {} | {} |\n", timings->megabytes, cell(timings->importing),
               cell(timings->reviewing), cell(timings->publishing), cell(timings->whole()));
  }
  report({fmt::format("class file imported, reviewed and published: {:.1f} MB, then {:.1f} MB",
                      small.megabytes, large.megabytes),
          cell(small.whole()), cell(large.whole()), "ten times as long at most",
          large.whole() <= 10 * small.whole()});
}

}  // namespace
}  // namespace reva::bench
