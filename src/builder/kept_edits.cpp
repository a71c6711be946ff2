/*
 * Filters a patch part by part, so that applying it to the stored draft leaves alone what changed
 * there since the patch was written. `without_edits` passes the parts of its own copy of the patch
 * to one `Sorting`, which compares `read` with `stored`, takes out what collides and collects in
 * `kept` the names worth reporting. The tests for topics and order are those that `drafted_over`
 * uses, so both merges agree on what counts as a change.
 */
#include "builder/kept_edits.hpp"

#include <algorithm>

#include <fmt/core.h>

#include "base/text.hpp"
#include "builder/redraft.hpp"

namespace reva::class_builder {
namespace {

using domain::custom::CourseDraft;
using domain::custom::DraftTopic;
using domain::custom::slugify;

const DraftTopic* find(const CourseDraft& draft, std::string_view slug) {
  const auto found = std::ranges::find(draft.topics, slug, &DraftTopic::slug);
  return found == draft.topics.end() ? nullptr : &*found;
}

class Sorting {
 public:
  Sorting(const CourseDraft& read, const CourseDraft& stored) : read_(read), stored_(stored) {}

  /// Drops the patched value of a field that the learner changed.
  template <class T>
  void field(std::optional<T>& patched, T CourseDraft::*member, std::string_view what) {
    // A value equal to the learner's own is dropped without a report. With "A" read and "B"
    // stored, a patched "C" is dropped and reported, while a patched "B" is only dropped.
    if (!patched || stored_.*member == read_.*member) return;
    if (stored_.*member != *patched) kept.emplace_back(what);
    patched.reset();
  }

  void topics(std::vector<DraftTopic>& patched) {
    std::erase_if(patched, [&](const DraftTopic& topic) {
      auto named = topic;
      // The slug is worked out as `apply_patch` does it, so both look up the same topic. Comparing
      // this copy keeps a mere difference in slug spelling from counting as a conflict.
      named.slug = slugify(text::is_blank(topic.slug) ? topic.title : topic.slug);
      if (!touched(read_, stored_, named.slug)) return false;
      const auto* now = find(stored_, named.slug);
      if (!now || *now != named) name(named.slug);
      return true;
    });
  }

  void removals(std::vector<std::string>& removed) {
    std::erase_if(removed, [&](const std::string& named) {
      const auto slug = slugify(named);
      if (!touched(read_, stored_, slug)) return false;
      // If the learner removed the topic too, both sides agree and there is nothing to report.
      if (find(stored_, slug)) name(slug);
      return true;
    });
  }

  void order(std::vector<std::string>& order) {
    if (order.empty() || !reordered(read_, stored_)) return;
    kept.emplace_back("the order of the topics");
    order.clear();
  }

  std::vector<std::string> kept;

 private:
  void name(std::string_view slug) {
    const auto* topic = find(stored_, slug);
    // A topic that the learner removed has its title only in the draft as read.
    if (!topic) topic = find(read_, slug);
    kept.push_back(fmt::format("topic \"{}\"", topic ? topic->title : std::string{slug}));
  }

  const CourseDraft& read_;
  const CourseDraft& stored_;
};

}  // namespace

Unedited without_edits(const CourseDraft& read, DraftPatch patch, const CourseDraft& stored) {
  Sorting sorting{read, stored};
  auto& header = patch.header;
  sorting.field(header.label, &CourseDraft::label, "the class's name");
  sorting.field(header.native_label, &CourseDraft::native_label, "the subject's own name");
  sorting.field(header.short_code, &CourseDraft::short_code, "the short code");
  sorting.field(header.title, &CourseDraft::title, "the title");
  sorting.field(header.summary, &CourseDraft::summary, "the summary");
  sorting.field(header.context, &CourseDraft::context, "how the tutor should teach");
  sorting.field(header.outcome, &CourseDraft::outcome, "the outcome");
  sorting.field(header.environment, &CourseDraft::environment, "the working environment");
  sorting.field(header.source_hosts, &CourseDraft::source_hosts, "the source hosts");
  sorting.field(header.entry_points, &CourseDraft::entry_points, "the stages");
  sorting.topics(patch.topics);
  sorting.removals(patch.remove);
  sorting.order(patch.order);
  return {std::move(patch), std::move(sorting.kept)};
}

}  // namespace reva::class_builder
