#include "builder/redraft.hpp"

#include <algorithm>
#include <set>

#include <fmt/core.h>

#include "builder/patch.hpp"

namespace reva::class_builder {
namespace {

using domain::custom::CourseDraft;
using domain::custom::DraftTopic;

/// Sorts the tutor's changes into those it may make and those the learner's edits keep out.
class Merge {
 public:
  Merge(const CourseDraft& read, const CourseDraft& drafted, const CourseDraft& stored)
      : read_(read), drafted_(drafted), stored_(stored) {}

  Laid run() && {
    header();
    topics();
    order();
    return {apply_patch(stored_, std::move(patch_)), std::move(kept_)};
  }

 private:
  /// The tutor's value of a field, unless the learner changed it meanwhile or the tutor did not.
  template <class T>
  std::optional<T> taken(const T& read, const T& drafted, const T& stored, std::string_view what) {
    if (drafted == read) return std::nullopt;
    if (stored == read) return drafted;
    if (stored != drafted) kept_.emplace_back(what);
    return std::nullopt;
  }

  void header() {
    const auto field = [&](auto member, std::string_view what) {
      return taken(read_.*member, drafted_.*member, stored_.*member, what);
    };
    patch_.header = {.label = field(&CourseDraft::label, "the class's name"),
                     .native_label = field(&CourseDraft::native_label, "the subject's own name"),
                     .short_code = field(&CourseDraft::short_code, "the short code"),
                     .title = field(&CourseDraft::title, "the title"),
                     .summary = field(&CourseDraft::summary, "the summary"),
                     .context = field(&CourseDraft::context, "how the tutor should teach"),
                     .outcome = field(&CourseDraft::outcome, "the outcome"),
                     .environment = field(&CourseDraft::environment, "the working environment"),
                     .source_hosts = field(&CourseDraft::source_hosts, "the source hosts"),
                     .entry_points = field(&CourseDraft::entry_points, "the stages")};
  }

  void topics() {
    for (const auto& topic : drafted_.topics) {
      const auto* before = find(read_, topic.slug);
      if (before && *before == topic) continue;
      if (!touched(topic.slug)) {
        patch_.topics.push_back(topic);
      } else if (const auto* now = find(stored_, topic.slug); !now || *now != topic) {
        keep_topic(topic.slug);
      }
    }
    for (const auto& topic : read_.topics) {
      if (find(drafted_, topic.slug)) continue;
      if (!touched(topic.slug)) {
        patch_.remove.push_back(topic.slug);
      } else if (find(stored_, topic.slug)) {
        keep_topic(topic.slug);
      }
    }
  }

  /// The tutor's order, unless the learner reordered the topics meanwhile.
  void order() {
    const bool tutor = reordered(read_, drafted_);
    const bool learner = reordered(read_, stored_);
    if (learner) {
      if (tutor && reordered(stored_, drafted_)) kept_.emplace_back("the order of the topics");
      return;
    }
    for (const auto& topic : drafted_.topics) patch_.order.push_back(topic.slug);
  }

  void keep_topic(std::string_view slug) {
    const auto* named = find(stored_, slug);
    if (!named) named = find(read_, slug);
    kept_.push_back(fmt::format("topic \"{}\"", named ? named->title : std::string{slug}));
  }

  static const DraftTopic* find(const CourseDraft& draft, std::string_view slug) {
    const auto found = std::ranges::find(draft.topics, slug, &DraftTopic::slug);
    return found == draft.topics.end() ? nullptr : &*found;
  }

  /// Whether the learner added, edited or removed the topic since the job read the draft.
  bool touched(std::string_view slug) const {
    const auto* before = find(read_, slug);
    const auto* now = find(stored_, slug);
    if (!before || !now) return before != now;
    return *before != *now;
  }

  /// Whether the topics that both drafts hold come in another order in `after`.
  static bool reordered(const CourseDraft& before, const CourseDraft& after) {
    const auto shared = [](const CourseDraft& draft, const CourseDraft& other) {
      std::vector<std::string> slugs;
      for (const auto& topic : draft.topics) {
        if (find(other, topic.slug)) slugs.push_back(topic.slug);
      }
      return slugs;
    };
    return shared(before, after) != shared(after, before);
  }

  const CourseDraft& read_;
  const CourseDraft& drafted_;
  const CourseDraft& stored_;
  DraftPatch patch_;
  std::vector<std::string> kept_;
};

}  // namespace

Laid laid_over(const CourseDraft& read, const CourseDraft& drafted, const CourseDraft& stored) {
  if (stored == read) return {drafted, {}};
  return Merge{read, drafted, stored}.run();
}

CourseDraft drafted_over(const CourseDraft& read, const CourseDraft& drafted,
                         const CourseDraft& stored) {
  return laid_over(read, drafted, stored).draft;
}

}  // namespace reva::class_builder
