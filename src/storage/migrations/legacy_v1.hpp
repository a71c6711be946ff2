#pragma once

#include "storage/sqlite.hpp"

namespace reva::storage::migrations::legacy_v1 {

/// Brings a new file, or one of any age from before migrations were numbered, to one shape.
void apply(Connection& db);

}  // namespace reva::storage::migrations::legacy_v1
