#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace reva::generator {

using PromptValues = std::initializer_list<std::pair<std::string_view, std::string_view>>;

/// The text of "prompts/`name`.txt" without its last line break, with the values filled in.
std::string prompt(std::string_view name, PromptValues values = {});

/// Which order of teaching the pedagogy contract asks for.
enum class Domain { Software, Language };

/// Puts the pedagogy contract in front of a request.
std::string prepend_first_principles(std::string_view request, Domain domain);
/// Also fills `{{FOCUS}}`, `{{FOCUS_LABEL}}`, `{{FOCUS_CONTEXT}}` and `{{MONTH_OUTCOME}}` with the
/// course's texts.
std::string with_pedagogy(std::string_view request, std::string_view course_id,
                          Domain domain = Domain::Software);
/// Also tells the agent what is known of the learner, unless the dossier is blank.
std::string with_teacher(std::string_view dossier, std::string_view request,
                         std::string_view course_id);

}  // namespace reva::generator
