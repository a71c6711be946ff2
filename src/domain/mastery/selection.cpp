/*
 * Chooses a course topic for a lesson at random, within strict limits, and records the pick.
 * `draw_from` loads the course, drops topics whose prerequisites are not met, keeps either the
 * completed or the uncompleted ones, and narrows these to the best rank. Chance decides only among
 * equals, tilted by topic weight and by categories in trouble. The pick raises `times_picked`,
 * which leads the rank, so each draw shapes the next.
 */
#include "domain/mastery/selection.hpp"

#include "base/crypto.hpp"
#include "base/lists.hpp"
#include "catalog/phases.hpp"

namespace reva::selection {
namespace {

constexpr std::int64_t first_advanced_tier = 2;
constexpr double share_needed_below_advanced = 0.7;
// Keeps a topic with a weight of zero or less drawable, and the total above zero.
constexpr double least_weight = 0.01;
constexpr double attention_factor = 2;

// Below the advanced tiers, two of three prerequisites (0.67) are too few and three of four (0.75)
// are enough; from tier 2 on all must be met. A slug missing from `states`, such as that of an
// inactive topic, counts as unmet.
bool is_ready(const db::Concept& topic, const std::vector<std::string>& prerequisites,
              const States& states) {
  if (prerequisites.empty()) return true;
  const auto met = std::ranges::count_if(prerequisites, [&](const std::string& slug) {
    return states.contains(slug) && mastery::is_checked(states.at(slug));
  });
  const double share = static_cast<double>(met) / static_cast<double>(prerequisites.size());
  return share >= (topic.tier < first_advanced_tier ? share_needed_below_advanced : 1.0);
}

/// The least taught; of those the core ones, then the earliest phase, then the lowest tier.
std::vector<db::Concept> most_pressing(const std::vector<db::Concept>& pool) {
  // Tuples compare from left to right and false sorts before true, hence the negated `core`. A
  // topic picked once therefore waits behind all unpicked ones in the pool, core or not.
  const auto rank = [](const db::Concept& topic) {
    return std::tuple{topic.times_picked, !topic.brief->core, phase_rank(topic.brief->phase),
                      topic.tier};
  };
  // The pool must not be empty, since the result of `min_element` is dereferenced; `draw_from`
  // returns before that can happen.
  const auto best = rank(*std::ranges::min_element(pool, {}, rank));
  return lists::filter(pool, [&](const db::Concept& topic) { return rank(topic) == best; });
}

std::vector<std::string> categories_needing_attention(Connection& db, std::string_view today,
                                                      std::string_view focus) {
  try {
    // The dates compare as text, which works because "%Y-%m-%d" sorts by time. A topic without a
    // review date does not match on that condition.
    return db.all<std::string>(R"sql(
        SELECT DISTINCT c.category FROM concepts c JOIN mastery m ON m.concept_id = c.id
        WHERE c.focus = ?1 AND (m.state IN ('struggling','decayed') OR m.next_review_date <= ?2))sql",
                               focus, today);
  } catch (const db::DbError&) {
    return {};  // They only tilt the draw.
  }
}

const db::Concept& weighted_draw(const std::vector<db::Concept>& topics,
                                 const std::vector<std::string>& favoured_categories) {
  // The factor applies after the floor, so a favoured topic of weight 0 counts 0.02.
  const auto weight = [&](const db::Concept& topic) {
    const bool favoured = lists::contains(favoured_categories, topic.category);
    return std::max(topic.weight, least_weight) * (favoured ? attention_factor : 1);
  };
  double total = 0;
  for (const auto& topic : topics) total += weight(topic);

  // Walks along the weights until the drawn amount is used up. With weights 1, 2 and 1 and a
  // fraction of 0.5, `left` goes from 2 to 1 to -1, and the second topic is returned.
  double left = crypto::random_fraction() * total;
  for (const auto& topic : topics) {
    left -= weight(topic);
    if (left <= 0) return topic;
  }
  // Rounding can leave `left` a hair above zero after the last topic. The result refers into
  // `topics`, which must outlive it.
  return topics.back();
}

}  // namespace

CourseTopics course_topics(Connection& db, std::string_view course_id) {
  using Slugs = std::vector<std::string>;
  struct TopicRow {
    db::Concept topic;
    mastery::State state;
    std::optional<Slugs> prerequisites;

    static TopicRow from_row(const db::Row& row) {
      // The topic's own columns come first in the query, then the state, then the prerequisites.
      // The SELECT list must keep this order.
      constexpr int after = db::Concept::column_count;
      return {db::Concept::from_row(row), row.get<mastery::State>(after),
              db::read_prerequisites(row.bytes(after + 1))};
    }
  };

  CourseTopics course{.course_id = std::string{course_id}};
  for (auto& [topic, state, prerequisites] : db.all<TopicRow>(fmt::format(R"sql(
           SELECT {}, COALESCE(m.state, 'unseen'), c.prereqs_json
           FROM concepts c LEFT JOIN mastery m ON m.concept_id = c.id
           WHERE c.active = 1 AND c.focus = ?1 ORDER BY c.title)sql",
                                                                          db::Concept::columns),
                                                              course_id)) {
    course.states.emplace(topic.slug, state);
    // An empty list makes a topic ready in `is_ready`, so this set is what tells an unreadable
    // list from a topic without prerequisites.
    if (!prerequisites) course.unreadable_prerequisites.insert(topic.slug);
    course.prerequisites.emplace(topic.slug, std::move(prerequisites).value_or(Slugs{}));
    // Comes last, because the lines above still read the slug from `topic`.
    course.topics.push_back(std::move(topic));
  }
  return course;
}

States course_states(Connection& db, std::string_view course_id) {
  States states;
  for (auto& [slug, state] : db.all<std::pair<std::string, mastery::State>>(R"sql(
           SELECT c.slug, COALESCE(m.state, 'unseen')
           FROM concepts c LEFT JOIN mastery m ON m.concept_id = c.id
           WHERE c.active = 1 AND c.focus = ?1 ORDER BY c.title)sql",
                                                                            course_id)) {
    states.emplace(std::move(slug), state);
  }
  return states;
}

Pool pool_status(const CourseTopics& course) {
  Pool pool;
  for (const auto& topic : course.topics) {
    // The lookup finds its entry because `course_topics` adds one for each topic it lists, even
    // when the list was unreadable.
    const bool ready = is_ready(topic, course.prerequisites.at(topic.slug), course.states);
    (ready ? pool.ready : pool.blocked).push_back(topic);
  }
  return pool;
}

int phase_rank(std::string_view phase) {
  const auto& phases = catalog::topic_phases;
  // An unknown phase gives the length of the list, one more than the last known rank.
  return static_cast<int>(std::ranges::find(phases, phase) - phases.begin());
}

std::optional<db::Concept> draw_from(Connection& db, std::string_view today, std::string_view focus,
                                     bool revisit) {
  const auto course = course_topics(db, focus);
  // Blocked topics are left out of a revisit too, even if they are completed.
  const auto pool = lists::filter(pool_status(course).ready, [&](const db::Concept& topic) {
    return mastery::is_completed(course.states.at(topic.slug)) == revisit;
  });
  if (pool.empty()) return std::nullopt;

  const auto candidates = most_pressing(pool);
  const auto favoured = categories_needing_attention(db, today, focus);
  // `drawn` refers into `candidates`, so that vector has to live until the return has copied the
  // topic.
  const db::Concept& drawn = weighted_draw(candidates, favoured);
  mark_picked(db, drawn.id, today);
  return drawn;
}

void mark_picked(Connection& db, std::int64_t concept_id, std::string_view today) {
  db.run("UPDATE concepts SET times_picked = times_picked + 1, last_picked_date = ?2 WHERE id = ?1",
         concept_id, today);
}

}  // namespace reva::selection
