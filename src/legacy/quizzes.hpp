#pragma once

#include <string>

#include "legacy/rows.hpp"

namespace reva::storage::primary_import {

/// Whether every quiz setting and every assessment round of the day can still be read back.
bool quizzes_readable(const LegacyTables& tables, const std::string& service_date);

}  // namespace reva::storage::primary_import
