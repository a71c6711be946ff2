#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "video/frames/content.hpp"
#include "video/frames/kit.hpp"
#include "video/hyperframes/check.hpp"
#include "video/script/plan.hpp"

/// The learner's changes at the board, laid over the plan whenever frames are built, and the
/// board of frames they review.
namespace reva::video::frames {

struct Changes {
  std::map<std::string, script::Template> templates;
  std::map<std::string, std::string> words;

  bool operator==(const Changes&) const = default;
  static constexpr json::Rules json_rules{.defaulted = "templates words"};
};
BOOST_DESCRIBE_STRUCT(Changes, (), (templates, words))

struct BoardFrame {
  std::string id;
  script::Template template_ = script::Template::Title;
  std::vector<script::Template> allowed;
  std::vector<std::string> line_ids;
  double start = 0;
  double duration = 0;
  double at = 0;
  std::string snapshot;
  bool changed = false;
  std::optional<std::string> note;

  static constexpr json::Rules json_rules{.defaulted = "note"};
};
BOOST_DESCRIBE_STRUCT(BoardFrame, (),
                      (id, template_, allowed, line_ids, start, duration, at, snapshot, changed,
                       note))

struct Board {
  std::vector<BoardFrame> frames;
  double seconds = 0;
  hyperframes::CheckReport check;
  std::string words;
  Changes changes;
  std::string built_at;
  std::uint64_t elapsed_ms = 0;
};
BOOST_DESCRIBE_STRUCT(Board, (), (frames, seconds, check, words, changes, built_at, elapsed_ms))

/// The learner's approval of the board, `sketch/approval.json`; only its presence is ever asked.
struct SketchApproval {
  /// RFC 3339 in UTC, written with "+00:00".
  std::string approved_at;
  /// The changes the approved board was built from.
  Changes changes;
};
BOOST_DESCRIBE_STRUCT(SketchApproval, (), (approved_at, changes))

/// The plan with the changes laid over it; the inputs stay as they are.
script::Plan effective(const script::Plan& plan, const Changes& changes);
/// The effective plan with the frame at `index` put on `which`.
script::Plan with_template(const script::Plan& plan, Changes changes, std::size_t index,
                           script::Template which);
/// Why the frame's lines can't be shown on the template, or nothing.
std::optional<std::string> template_refuses(const script::Plan& plan, std::size_t index,
                                            script::Template which);
/// Writes `frames/<id>.html` of the project; throws `Failed`.
void write_frame(const fs::path& project, const Templates& templates, const FrameContext& context,
                 std::size_t index, const Plates& plates);

}  // namespace reva::video::frames
