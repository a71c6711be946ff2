#pragma once

#include "storage/sqlite.hpp"

namespace reva::classroom {

/// At start-up, after the language programmes: gives every course of the catalogue its programme.
void initialize(Connection& db);

}  // namespace reva::classroom
