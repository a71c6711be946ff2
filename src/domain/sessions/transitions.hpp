#pragma once

#include <string_view>

#include "domain/sessions/records.hpp"
#include "storage/sqlite.hpp"

/// The single writes that move a session on, for the operations of this folder and for the import
/// of older study days. They run in the caller's transaction and check nothing: the database
/// refuses a change of status that is not allowed.
namespace reva::domain::sessions {

/// Raises the revision; a final status also records `at` as the time of finishing.
void move_to(Connection& db, std::string_view id, Status status, std::string_view at);

/// Stores a lesson's JSON text under its fingerprint.
void store_lesson(Connection& db, std::string_view id, std::string_view lesson_id,
                  std::string_view content_json, std::string_view at);

/// Makes a preparing session ready, with a lesson that was stored for it.
void bind_lesson(Connection& db, std::string_view id, std::string_view lesson_id,
                 std::string_view at);

}  // namespace reva::domain::sessions
