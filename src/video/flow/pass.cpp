/*
 * Gives each pass its filed name and the sentence shown while it runs. The names are compared with
 * the progress record's `done` list, so changing one makes a pass finished under the old name look
 * undone.
 */
#include "video/flow/pass.hpp"

#include <fmt/format.h>

#include "base/text.hpp"
#include "video/skill.hpp"

namespace reva::video::flow {

std::string Pass::name() const {
  switch (kind) {
    case Kind::Plan: return "plan";
    case Kind::Review: return "review";
    case Kind::Lens: return fmt::format("lens-{}", lens);
    case Kind::Trim: return "trim";
    case Kind::Repair: return "repair";
    case Kind::Revise: return "revise";
  }
  // Reached only by a value outside the enum, since the switch covers each kind.
  return "plan";
}

std::string Pass::says() const {
  switch (kind) {
    case Kind::Plan: return "Writing the script and the storyboard.";
    case Kind::Review: return "Reviewing the plan.";
    case Kind::Lens:
      // Lowercased because the lens name stands in the middle of the sentence.
      return fmt::format("Reviewing the plan for {}.", text::lower(skill::lens(lens).name));
    case Kind::Trim: return "Trimming the script to its length.";
    case Kind::Repair: return "Fixing what Vellacord's check found.";
    case Kind::Revise: return "Revising the lines you marked.";
  }
  return {};
}

}  // namespace reva::video::flow
