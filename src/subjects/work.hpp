#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "subjects/planning.hpp"

namespace reva::subjects {

/// A change to a session's saved work. What it does not name is kept.
struct WorkPatch {
  std::optional<domain::sessions::Stage> stage;
  std::optional<domain::sessions::ReadingPosition> reading;
  /// A null value removes its key.
  std::map<std::string, Json> work;

  domain::sessions::CheckpointBody applied_to(domain::sessions::CheckpointBody body) const;

  static constexpr json::Rules json_rules{.defaulted = "work"};
};
BOOST_DESCRIBE_STRUCT(WorkPatch, (), (stage, reading, work))

/// Without an expected revision, the patch applies to whatever is saved now. The feedback stage is
/// refused, since only submitting the check leads there.
domain::sessions::Checkpoint patch_work(Connection& db, std::string_view session_id,
                                        std::optional<std::uint32_t> expected_revision,
                                        const WorkPatch& patch, Instant now);

}  // namespace reva::subjects
