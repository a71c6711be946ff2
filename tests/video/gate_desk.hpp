#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "video/fixture.hpp"
#include "video/flow/row.hpp"
#include "video/takes.hpp"

/// The takes' desk with the cost notice read, and takes that wait at a gate with their plan
/// written and voiced.
namespace reva::video::test {

/// Writes the approval of the plan's words and a board that shows them, with a still for each
/// frame; each frame is three seconds long.
void lay_board(const take::Files& files, const script::Plan& plan);

class Gates : public Takes {
 protected:
  Gates();

  /// A take of the lesson awaiting at `stage`, its plan written and voiced.
  flow::Loaded waiting(const std::string& id, std::string_view stage = "script",
                       agents::VideoTier tier = agents::VideoTier::Template,
                       const script::Plan& plan = test::plan());
  void set_status(const std::string& id, std::string_view status, std::string_view stage);
  /// The "video:changed" events sent so far, as "id status stage".
  std::vector<std::string> changes() const;

  voice::Narrator narrator{.engine = "piper", .voice = "amy", .label = "Amy", .narrator = true};
};

}  // namespace reva::video::test
