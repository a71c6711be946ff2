#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace reva::language {

/// A unit is taken in several passes, whose kinds follow each other in this cycle.
enum class PassKind {
  NoticeAndUnderstand,
  FormAndMeaning,
  GuidedInteraction,
  ListeningTransfer,
  WrittenProduction,
  SpokenProduction,
  IntegratedRetrieval,
};

struct Pass {
  PassKind kind;
  std::string_view name;
  std::string_view guidance;
  /// The work that the pass asks for beside its checks, in the learner's words.
  std::optional<std::string_view> counts_when;
  /// The skill whose checks the pass prefers.
  std::optional<std::string_view> strand;
};

/// A lesson's phase is its pass number within the unit, counted from 1.
const Pass& pass_of(std::int64_t phase);

}  // namespace reva::language
