#pragma once

#include <string>
#include <string_view>

#include "storage/sqlite.hpp"

namespace reva::mastery {

/// Who the learner is in this course, as plain text for the tutor's prompt: what is mastered or
/// shaky, what the last checks revealed and what was built.
std::string build_dossier(Connection& db, std::string_view today, std::string_view focus);

}  // namespace reva::mastery
