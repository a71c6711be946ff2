#pragma once

#include <optional>
#include <vector>

#include "base/files.hpp"

/// The desk once had another name. A learner who used it then keeps their history.
namespace reva::storage::adoption {

/// Where the earlier database may lie, in order of preference.
std::vector<fs::path> previous_locations(const fs::path& data_folder);

/// While `database` does not exist, copies the earlier one there and returns where it was found.
/// The earlier file is only read, and a failure leaves no `database`, so the copy can be retried.
/// What stands beside the earlier file in the place of one of its journals is refused with
/// `files::NotAFile`.
std::optional<fs::path> adopt(const fs::path& data_folder, const fs::path& database);

}  // namespace reva::storage::adoption
