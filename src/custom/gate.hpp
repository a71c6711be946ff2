#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "custom/draft.hpp"
#include "custom/records.hpp"
#include "domain/placement/bank.hpp"

namespace reva::domain::custom {

/// The versions of the draft that the tutor reviewed and that the learner read, each named by
/// `draft_hash`; empty when there is none.
struct Marks {
  std::string review_hash;
  std::string read_hash;

  static constexpr json::Rules json_rules{.defaulted = "*"};
};
BOOST_DESCRIBE_STRUCT(Marks, (), (review_hash, read_hash))

/// What stands between a class and its publication, worked out afresh at every read.
struct Checks {
  std::string draft_hash;
  bool reviewed = false;
  /// The review read this very version. A review of an older one still counts.
  bool review_current = false;
  std::size_t open_findings = 0;
  bool fetched = false;
  /// Cited addresses that no check covers.
  std::size_t unchecked_sources = 0;
  /// Cited addresses whose check failed and that were neither replaced nor accepted.
  std::size_t pending_sources = 0;
  bool read = false;
  /// The question bank was written for the draft as it stands, or there is none. A bank written
  /// for an earlier draft is kept, and this says that it should be written again.
  bool bank_current = true;
  /// Empty when the class may be published.
  std::vector<std::string> blockers;

  bool operator==(const Checks&) const = default;
};
BOOST_DESCRIBE_STRUCT(Checks, (),
                      (draft_hash, reviewed, review_current, open_findings, fetched,
                       unchecked_sources, pending_sources, read, bank_current, blockers))

/// The name of one version of a draft: the SHA-256 of its stored text, in lower-case hex.
std::string draft_hash(std::string_view stored_draft);

/// Marks as `checks_json` holds them; a NULL column is no marks.
Marks marks_of(const std::optional<std::string>& stored);

/// A missing review or fetch is none; an empty one is a review or fetch that found nothing.
Checks checks_of(const CourseDraft& draft, std::string_view hash, std::size_t issues,
                 const std::optional<std::vector<ReviewFinding>>& review,
                 const std::optional<std::vector<SourceCheck>>& sources, const Marks& marks);

/// Whether every question of the bank is on a topic that the draft has, at that topic's stage.
bool bank_fits(const CourseDraft& draft, const placement::Bank& bank);

/// Every address the draft's topics cite, each once.
std::vector<std::string> cited_sources(const CourseDraft& draft);

}  // namespace reva::domain::custom
