/*
 * Works out what still keeps a class from being published, from the draft, its stored review and
 * source checks, and the two marks. `checks_of` matches the checks against the addresses cited
 * now, compares the marks with the draft's hash, and has `blockers_of` word the result. Nothing is
 * stored here, so an edit to the draft shows at the next call.
 */
#include "custom/gate.hpp"

#include <set>

#include <fmt/core.h>

#include "base/crypto.hpp"
#include "storage/error.hpp"

namespace reva::domain::custom {
namespace {

std::string counted(std::size_t count, std::string_view one, std::string_view many,
                    std::string_view rest) {
  return fmt::format("{} {}{}", count, count == 1 ? one : many, rest);
}

std::size_t open_in(const std::vector<ReviewFinding>& review) {
  return static_cast<std::size_t>(std::ranges::count_if(
      review, [](const ReviewFinding& finding) { return finding.status == open(); }));
}

std::vector<std::string> blockers_of(const Checks& checks, std::size_t issues) {
  std::vector<std::string> blockers;
  if (issues > 0) blockers.push_back(counted(issues, "thing", "things", " to fix in the editor"));
  // No review and open findings exclude each other, so at most one of the two is listed. A review
  // of an older version raises no blocker of its own.
  if (!checks.reviewed) {
    blockers.emplace_back("the tutor has not read the draft back");
  } else if (checks.open_findings > 0) {
    blockers.push_back(
        counted(checks.open_findings, "finding", "findings", " from the review still open"));
  }
  // Without a fetch every cited address would count as unchecked, so only the missing fetch is
  // named.
  if (!checks.fetched) {
    blockers.emplace_back("the sources have not been fetched");
  } else {
    if (checks.unchecked_sources > 0) {
      blockers.push_back(
          counted(checks.unchecked_sources, "source", "sources", " added since the last fetch"));
    }
    if (checks.pending_sources > 0) {
      blockers.push_back(fmt::format("{} unreachable {} neither replaced nor accepted",
                                     checks.pending_sources,
                                     checks.pending_sources == 1 ? "source" : "sources"));
    }
  }
  if (!checks.read) blockers.emplace_back("your own read-through of this version is not confirmed");
  return blockers;
}

}  // namespace

std::string draft_hash(std::string_view stored_draft) { return crypto::sha256_hex(stored_draft); }

Marks marks_of(const std::optional<std::string>& stored) {
  return stored ? db::from_json<Marks>(*stored) : Marks{};
}

bool bank_fits(const CourseDraft& draft, const placement::Bank& bank) {
  // Slug and stage must match on the same topic. With draft "custom-rust" and topic "ownership" at
  // "mechanisms", a question on "custom-rust-ownership" fits at "mechanisms" but not at
  // "production". A bank without questions fits.
  return std::ranges::all_of(bank.questions, [&](const placement::Question& question) {
    return std::ranges::any_of(draft.topics, [&](const DraftTopic& topic) {
      return concept_slug(draft.id, topic.slug) == question.competency &&
             topic.curriculum.phase == question.entry_point;
    });
  });
}

std::vector<std::string> cited_sources(const CourseDraft& draft) {
  std::vector<std::string> cited;
  // Holds views into the draft's own strings, which stay put while this runs. The answer keeps the
  // order of first citation.
  std::set<std::string_view> seen;
  for (const auto& topic : draft.topics) {
    for (const auto& source : topic.curriculum.primary_sources) {
      if (seen.insert(source).second) cited.push_back(source);
    }
  }
  return cited;
}

Checks checks_of(const CourseDraft& draft, std::string_view hash, std::size_t issues,
                 const std::optional<std::vector<ReviewFinding>>& review,
                 const std::optional<std::vector<SourceCheck>>& sources, const Marks& marks) {
  const auto cited = cited_sources(draft);
  // These views point into `cited`, which must therefore stay alive and unchanged until the counts
  // are done.
  const std::set<std::string_view> cited_set{cited.begin(), cited.end()};
  std::set<std::string_view> covered;
  std::set<std::string_view> pending;
  if (sources) {
    for (const auto& check : *sources) {
      // A check covers its address whatever it found. Say A, B and C are cited, A was reachable, B
      // failed and D failed: C is unchecked, B is pending, and D blocks nothing because it is no
      // longer cited. A failure the learner accepted is not pending either.
      covered.insert(check.url);
      if (check.state != reachable && !check.accepted && cited_set.contains(check.url)) {
        pending.insert(check.url);
      }
    }
  }

  Checks checks;
  checks.draft_hash = std::string{hash};
  checks.reviewed = review.has_value();
  // An empty mark equals no SHA-256 name, so a draft never reviewed or read does not pass as
  // current.
  checks.review_current = checks.reviewed && marks.review_hash == hash;
  checks.open_findings = review ? open_in(*review) : 0;
  checks.fetched = sources.has_value();
  checks.unchecked_sources = static_cast<std::size_t>(
      std::ranges::count_if(cited, [&](const std::string& url) { return !covered.contains(url); }));
  checks.pending_sources = pending.size();
  checks.read = marks.read_hash == hash;
  // Comes last because it reads the fields filled in above.
  checks.blockers = blockers_of(checks, issues);
  return checks;
}

}  // namespace reva::domain::custom
