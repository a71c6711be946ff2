/*
 * Merges three versions of a draft: the one the job read, the tutor's new one and the one stored
 * now. `drafted_over` expresses the tutor's changes as a patch, leaves out whatever differs
 * between `read` and `stored`, and applies the rest to `stored`. Topics are matched by slug, so a
 * renamed slug counts as one topic removed and another added. `touched` and `reordered` decide
 * what the learner changed.
 */
#include "builder/redraft.hpp"

#include <algorithm>

#include "builder/patch.hpp"

namespace reva::class_builder {
namespace {

using domain::custom::CourseDraft;
using domain::custom::DraftTopic;

/// The tutor's value of a field, unless the learner changed it meanwhile or the tutor did not.
template <class T>
std::optional<T> taken(const T& read, const T& drafted, const T& stored) {
  // The learner's change is tested first and wins even where the tutor changed the same field. No
  // value means that the patch leaves the stored field alone.
  if (stored != read || drafted == read) return std::nullopt;
  return drafted;
}

HeaderPatch header_of(const CourseDraft& read, const CourseDraft& drafted,
                      const CourseDraft& stored) {
  return {.label = taken(read.label, drafted.label, stored.label),
          .native_label = taken(read.native_label, drafted.native_label, stored.native_label),
          .short_code = taken(read.short_code, drafted.short_code, stored.short_code),
          .title = taken(read.title, drafted.title, stored.title),
          .summary = taken(read.summary, drafted.summary, stored.summary),
          .context = taken(read.context, drafted.context, stored.context),
          .outcome = taken(read.outcome, drafted.outcome, stored.outcome),
          .environment = taken(read.environment, drafted.environment, stored.environment),
          .source_hosts = taken(read.source_hosts, drafted.source_hosts, stored.source_hosts),
          .entry_points = taken(read.entry_points, drafted.entry_points, stored.entry_points)};
}

const DraftTopic* find(const CourseDraft& draft, std::string_view slug) {
  const auto found = std::ranges::find(draft.topics, slug, &DraftTopic::slug);
  return found == draft.topics.end() ? nullptr : &*found;
}

/// The order of `first` with the topics of `second` that it lacks. One that `second` added since
/// `read` keeps its place after the topic before it there; one that `first` dropped and `second`
/// kept goes last.
std::vector<std::string> merged_order(const CourseDraft& first, const CourseDraft& second,
                                      const CourseDraft& read) {
  std::vector<std::string> order;
  std::vector<std::string> last;
  for (const auto& topic : first.topics) order.push_back(topic.slug);
  // `at` is where the next added topic goes: at the front until a shared topic is met, then right
  // after the latest one placed. If `first` is a, b, c, `second` is a, x, c and x is new since
  // `read`, the result is a, x, b, c.
  auto at = order.begin();
  for (const auto& topic : second.topics) {
    if (find(first, topic.slug)) {
      at = std::next(std::ranges::find(order, topic.slug));
    } else if (!find(read, topic.slug)) {
      // `insert` invalidates older iterators, so `at` is taken from its result; stepping past it
      // keeps a run of added topics in sequence.
      at = std::next(order.insert(at, topic.slug));
    } else {
      last.push_back(topic.slug);
    }
  }
  // This may name topics that the patch also removes; `reorder` skips slugs that it cannot find.
  order.insert(order.end(), last.begin(), last.end());
  return order;
}

}  // namespace

bool reordered(const CourseDraft& before, const CourseDraft& after) {
  const auto shared = [](const CourseDraft& draft, const CourseDraft& other) {
    std::vector<std::string> slugs;
    for (const auto& topic : draft.topics) {
      if (find(other, topic.slug)) slugs.push_back(topic.slug);
    }
    return slugs;
  };
  // Each list holds only the shared slugs, so adding or removing a topic is no reordering. From a,
  // b, c to c, x, a the lists are a, c and c, a, which differ.
  return shared(before, after) != shared(after, before);
}

bool touched(const CourseDraft& read, const CourseDraft& stored, std::string_view slug) {
  const auto* before = find(read, slug);
  const auto* now = find(stored, slug);
  // With a null on either side, the pointers are equal only if both drafts lack the topic, which
  // counts as untouched.
  if (!before || !now) return before != now;
  return *before != *now;
}

CourseDraft drafted_over(const CourseDraft& read, const CourseDraft& drafted,
                         const CourseDraft& stored) {
  if (stored == read) return drafted;
  // The side whose order leads is the learner's if they moved shared topics, else the tutor's.
  DraftPatch patch{.header = header_of(read, drafted, stored),
                   .order = reordered(read, stored) ? merged_order(stored, drafted, read)
                                                    : merged_order(drafted, stored, read)};
  for (const auto& topic : drafted.topics) {
    const auto* before = find(read, topic.slug);
    // Skips what the learner touched and what the tutor left as it was. A topic new in the tutor's
    // draft has no `before` and goes into the patch.
    if (touched(read, stored, topic.slug) || (before && *before == topic)) continue;
    patch.topics.push_back(topic);
  }
  for (const auto& topic : read.topics) {
    // A topic that the tutor dropped is removed only if the learner has not edited it meanwhile.
    if (!find(drafted, topic.slug) && !touched(read, stored, topic.slug)) {
      patch.remove.push_back(topic.slug);
    }
  }
  return apply_patch(stored, std::move(patch));
}

}  // namespace reva::class_builder
