#pragma once

#include <string_view>
#include <vector>

#include "custom/store.hpp"

/// The checks of a draft's cited addresses, and the learner's decisions on those that failed.
namespace reva::domain::custom {

/// Stores a new check of every source. An acceptance carries over while its address still fails.
CustomCourseView save_sources(Connection& db, std::string_view id, std::vector<SourceCheck> checks);
/// Keeps, or stops keeping, an address whose check failed. Every check of it changes.
CustomCourseView accept_source(Connection& db, std::string_view id, std::string_view url,
                               bool accepted);
/// Puts a working address in the place of a failed one, in every topic and every check.
CustomCourseView replace_source(Connection& db, std::string_view id, std::string_view old_url,
                                std::string_view new_url);

}  // namespace reva::domain::custom
