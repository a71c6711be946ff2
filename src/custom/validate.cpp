/*
 * Judges a class draft and returns its faults, in the order the checks run. `validate` maps each
 * slug to its topic, then passes one `Findings` through checks of the course's fields, its hosts
 * and stages, each topic, the core topics and last the circles of prerequisites. No check stops
 * another, so one mistake can give several findings. The map and the circle search hold pointers
 * and views into the draft, which must not change until the call is over.
 */
#include "custom/validate.hpp"

#include <map>
#include <set>
#include <span>

#include <fmt/core.h>

#include "base/text.hpp"
#include "generation/prose/tells.hpp"
#include "research/addresses.hpp"

namespace reva::domain::custom {
namespace {

using Topics = std::map<std::string_view, const DraftTopic*, std::less<>>;

// Empty text passes, since `all_of` finds nothing against it, so `check_topics` tests for an empty
// slug itself.
bool is_slug_text(std::string_view text) {
  return std::ranges::all_of(
      text, [](char c) { return ascii::is_lower(c) || ascii::is_digit(c) || c == '-'; });
}

bool is_hostname(std::string_view host) {
  return !text::is_blank(host) && !host.contains('/') && !host.contains(' ') && host.contains('.');
}

// The dot put before the course's host keeps the match to whole labels: with "python.org" listed,
// "docs.python.org" matches and "notpython.org" does not. An address without a host matches
// nothing.
bool on_course_host(std::string_view url, const std::vector<std::string>& hosts) {
  const auto host = research::host_of(url);
  if (!host) return false;
  return std::ranges::any_of(hosts, [&](const std::string& course_host) {
    return *host == course_host || host->ends_with("." + course_host);
  });
}

// Joins the topic's written fields into one text, so that a topic gets at most one finding about
// its prose, however many of its fields earn it.
std::string prose_of(const DraftTopic& topic) {
  const auto& brief = topic.curriculum;
  std::vector<std::string_view> parts{topic.title, brief.learner_outcome, brief.production_scenario,
                                      brief.evidence, brief.artifact};
  parts.insert(parts.end(), brief.mechanisms.begin(), brief.mechanisms.end());
  parts.insert(parts.end(), brief.misconceptions.begin(), brief.misconceptions.end());
  return text::join(parts, "\n");
}

std::string machine_prose(std::string_view report) {
  return fmt::format("{}{}", prose::objection_opening, report);
}

class Findings {
 public:
  void add(std::string at, std::string message) {
    issues_.push_back({std::move(at), std::move(message)});
  }
  std::vector<DraftIssue> take() { return std::move(issues_); }

 private:
  std::vector<DraftIssue> issues_;
};

void check_course(const CourseDraft& draft, Findings& found) {
  if (draft.id.size() < 7 || !draft.id.starts_with("custom-") || !is_slug_text(draft.id)) {
    found.add("id", "the id must be lowercase letters, digits and hyphens");
  }
  if (text::is_blank(draft.label)) found.add("label", "give the class a name");
  if (text::is_blank(draft.short_code) || text::char_count(text::trim(draft.short_code)) > 4) {
    found.add("short_code", "a short code is one to four characters");
  }
  // Five words still fail here and six pass, whereas the two checks below accept exactly fifteen.
  if (text::word_count(draft.summary) <= 5) found.add("summary", "the summary needs a sentence");
  if (text::word_count(draft.outcome) < 15) {
    found.add("outcome",
              "the outcome names what you will be able to make or do at the end; say it in at "
              "least fifteen words");
  }
  if (text::word_count(draft.context) < 15) {
    found.add("context",
              "the context tells the tutor how this subject should be taught; at least fifteen "
              "words");
  }
  if (text::word_count(draft.environment) < 3) {
    found.add("environment", "name the working environment");
  }
  for (const auto& [field, text] :
       {std::pair{"summary", &draft.summary}, std::pair{"outcome", &draft.outcome},
        std::pair{"context", &draft.context}}) {
    if (const auto report = prose::report(*text)) found.add(field, machine_prose(*report));
  }
}

void check_hosts_and_stages(const CourseDraft& draft, Findings& found) {
  if (draft.source_hosts.empty()) found.add("source_hosts", "add at least one documentation host");
  for (const auto& host : draft.source_hosts) {
    if (!is_hostname(host)) {
      found.add("source_hosts", fmt::format("{} is not a hostname", json::write(host)));
    }
  }
  // `equal` compares lengths too, so a missing or a fifth stage fails just as a swapped pair does.
  const bool in_order =
      std::ranges::equal(draft.entry_points, stage_ids,
                         [](const auto& stage, std::string_view id) { return stage.id == id; });
  if (!in_order) {
    found.add("entry_points",
              "the four stages must be foundations, mechanisms, production and synthesis, in "
              "that order");
  }
  if (std::ranges::any_of(draft.entry_points,
                          [](const auto& stage) { return text::is_blank(stage.label); })) {
    found.add("entry_points", "every stage needs a label");
  }
  if (draft.topics.size() < min_topics) {
    found.add("topics", fmt::format("a course needs at least {} topics", min_topics));
  } else if (draft.topics.size() > max_topics) {
    found.add("topics", fmt::format("a course holds at most {} topics", max_topics));
  }
}

void check_prereqs(const DraftTopic& topic, const Topics& topics, const std::string& at,
                   Findings& found) {
  for (const auto& prereq : topic.prereqs) {
    const auto named = topics.find(prereq);
    if (named == topics.end()) {
      found.add(at, fmt::format("prerequisite {} is not a topic", prereq));
      // An unknown topic has no stage to compare, and `named` must not be read.
      continue;
    }
    // A prerequisite in the same stage is fine; only a higher rank is reported.
    if (stage_rank(named->second->curriculum.phase) > stage_rank(topic.curriculum.phase)) {
      found.add(at, fmt::format("prerequisite {} sits in a later stage", prereq));
    }
    // The circle search reports such a topic as well, since its slug is already on the path when
    // it is met again, so this mistake gives two findings.
    if (prereq == topic.slug) found.add(at, "a topic cannot require itself");
  }
}

void check_topics(const CourseDraft& draft, const Topics& topics, Findings& found) {
  std::set<std::string_view> slugs;
  std::set<std::string> titles;
  for (const auto& topic : draft.topics) {
    const std::string at = "topics/" + topic.slug;
    if (topic.slug.empty() || !is_slug_text(topic.slug)) {
      found.add(at, "a topic slug is lowercase letters, digits and hyphens");
    }
    if (!slugs.insert(topic.slug).second) found.add(at, "two topics share this slug");
    // A blank title never enters the set, so two untitled topics are not also called duplicates.
    // The others are compared trimmed and in lower case: "Loops" and " loops " clash, and the
    // later topic gets the finding.
    if (text::is_blank(topic.title)) {
      found.add(at, "the topic needs a title");
    } else if (!titles.insert(text::lower(text::trim(topic.title))).second) {
      found.add(at, "two topics share this title");
    }
    if (text::is_blank(topic.category)) found.add(at, "give the topic a category");
    if (const auto rejected = topic.curriculum.validate()) found.add(at, std::string{*rejected});
    if (const auto report = prose::report(prose_of(topic))) found.add(at, machine_prose(*report));
    check_prereqs(topic, topics, at, found);
    for (const auto& source : topic.curriculum.primary_sources) {
      if (!on_course_host(source, draft.source_hosts)) {
        found.add(at, fmt::format("source {} is not on one of the course's hosts", source));
      }
    }
    if (!topic.curriculum.related_concepts.empty()) {
      found.add(at, "related concepts belong to bundled tracks; leave them empty");
    }
  }
}

void check_core_topics(const CourseDraft& draft, Findings& found) {
  // Goes through the fixed stages and not the draft's own `entry_points`, so a draft with wrong
  // stages is still measured against the right ones. A draft without topics gets one finding for
  // each stage.
  for (const auto stage : stage_ids) {
    const bool has_core = std::ranges::any_of(draft.topics, [&](const DraftTopic& topic) {
      return topic.curriculum.phase == stage && topic.curriculum.core;
    });
    if (!has_core) {
      found.add("topics", fmt::format("the {} stage needs at least one core topic", stage));
    }
  }
}

/// Walks prerequisites with a stack of its own, since a chain can be as long as the draft.
class CircleSearch {
 public:
  explicit CircleSearch(const Topics& topics) : topics_(topics) {}

  /// Whether a chain of prerequisites from this slug reaches a circle.
  bool reaches_circle(std::string_view start) {
    if (free_.contains(start)) return false;
    if (circling_.contains(start)) return true;
    // `path` holds the slugs of the frames on the stack, for a quick lookup. Meeting one of them
    // again closes a circle.
    std::set<std::string_view> path{start};
    std::vector<Frame> stack{frame(start)};
    while (!stack.empty()) {
      Frame& top = stack.back();
      if (top.next < top.prereqs.size()) {
        // `next` moves on before the prerequisite is walked, so this frame resumes with the
        // following one. The push below may move the stack's frames, after which `top` must not be
        // used.
        const std::string_view prereq = top.prereqs[top.next++];
        if (free_.contains(prereq)) continue;
        if (circling_.contains(prereq) || !path.insert(prereq).second) return failed(stack);
        stack.push_back(frame(prereq));
      } else {
        // Every prerequisite of this topic has proved free, so it is free too. It must leave the
        // path, or a topic reached by two routes would pass for a circle: when a needs b and c,
        // and both need d, d is walked once and then skipped.
        path.erase(top.slug);
        free_.insert(top.slug);
        stack.pop_back();
      }
    }
    return false;
  }

 private:
  struct Frame {
    std::string_view slug;
    std::span<const std::string> prereqs;
    std::size_t next = 0;
  };

  /// Everything on the path reaches the circle too, so no later walk needs to go there again.
  /// Without this, a long circle would cost a walk round it from each of its topics.
  bool failed(const std::vector<Frame>& stack) {
    // With a needing b, b needing c and c needing b, a walk from a marks all three, though a only
    // leads into the circle.
    for (const auto& frame : stack) circling_.insert(frame.slug);
    return true;
  }

  Frame frame(std::string_view slug) const {
    const auto topic = topics_.find(slug);
    // A slug that names no topic ends its chain and counts as free; `check_prereqs` has already
    // reported it.
    if (topic == topics_.end()) return {slug, {}};
    return {slug, topic->second->prereqs};
  }

  const Topics& topics_;
  std::set<std::string_view, std::less<>> free_;
  std::set<std::string_view, std::less<>> circling_;
};

void check_circles(const CourseDraft& draft, const Topics& topics, Findings& found) {
  // One search serves all topics, so what an earlier walk learned spares the later ones.
  CircleSearch search{topics};
  for (const auto& topic : draft.topics) {
    if (search.reaches_circle(topic.slug)) {
      found.add("topics/" + topic.slug, "prerequisites go round in a circle");
    }
  }
}

}  // namespace

std::vector<DraftIssue> validate(const CourseDraft& draft) {
  Topics topics;
  // Where two topics share a slug, the later one stands for both whenever a prerequisite is looked
  // up.
  for (const auto& topic : draft.topics) topics.insert_or_assign(topic.slug, &topic);

  Findings found;
  check_course(draft, found);
  check_hosts_and_stages(draft, found);
  check_topics(draft, topics, found);
  check_core_topics(draft, found);
  check_circles(draft, topics, found);
  return found.take();
}

}  // namespace reva::domain::custom
