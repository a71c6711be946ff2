#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/enums.hpp"
#include "base/json.hpp"

/// The plan an agent writes for a video: the spoken script in chapters, and the frames that
/// carry it. Every field is always written, in this order; the check judges the contents.
namespace reva::video::script {

enum class SourceKind { Lesson, Primary, Analogy, Simplified };
BOOST_DESCRIBE_ENUM(SourceKind, Lesson, Primary, Analogy, Simplified)

enum class VisualKind { Title, Card, Diagram, Code, Quote, List };
BOOST_DESCRIBE_ENUM(VisualKind, Title, Card, Diagram, Code, Quote, List)

enum class Template { Title, Chapter, Card, Quote, List, Diagram, Code };
BOOST_DESCRIBE_ENUM(Template, Title, Chapter, Card, Quote, List, Diagram, Code)

/// The JSON name of a value.
template <NamedEnum E>
const std::string& name(E value) {
  return enums::name(value);
}

/// Where a line's content comes from.
struct Source {
  SourceKind kind = SourceKind::Lesson;
  std::optional<std::string> section;
  std::optional<std::string> url;

  bool operator==(const Source&) const = default;
};
BOOST_DESCRIBE_STRUCT(Source, (), (kind, section, url))

struct Visual {
  VisualKind kind = VisualKind::Title;
  /// "diagram:N", "code:N", "callout:N" or "resource:N".
  std::optional<std::string> ref;

  bool operator==(const Visual&) const = default;
};
BOOST_DESCRIBE_STRUCT(Visual, (), (kind, ref))

struct Chapter {
  std::string id;
  std::string title;
};
BOOST_DESCRIBE_STRUCT(Chapter, (), (id, title))

/// One spoken thought, and what its frame shows meanwhile.
struct Line {
  std::string id;
  std::string chapter;
  std::string spoken;
  std::string on_screen;
  Source source;
  Visual visual;
  /// Its clip and hold; the desk writes its own estimate here.
  double est_seconds = 0;

  bool operator==(const Line&) const = default;
  static constexpr json::Rules json_rules{.defaulted = "est_seconds"};
};
BOOST_DESCRIBE_STRUCT(Line, (), (id, chapter, spoken, on_screen, source, visual, est_seconds))

/// One ranked way to shorten the script.
struct Cut {
  std::vector<std::string> line_ids;
  double saves_seconds = 0;
  std::string why;
};
BOOST_DESCRIBE_STRUCT(Cut, (), (line_ids, saves_seconds, why))

struct VideoScript {
  std::string title;
  std::string hook_line_id;
  std::vector<Chapter> chapters;
  std::vector<Line> lines;
  std::vector<std::string> still_open;
  std::vector<std::string> bans_checked;
  std::vector<Cut> cuts;

  /// The same script with every line's `est_seconds` set from its words.
  VideoScript with_estimates() &&;
  static constexpr json::Rules json_rules{.defaulted = "still_open bans_checked cuts"};
};
BOOST_DESCRIBE_STRUCT(VideoScript, (),
                      (title, hook_line_id, chapters, lines, still_open, bans_checked, cuts))

struct Frame {
  std::string id;
  std::vector<std::string> line_ids;
  Template template_ = Template::Title;
  /// What it shows and when each part comes in.
  std::string notes;
  static constexpr json::Rules json_rules{.defaulted = "notes"};
};
BOOST_DESCRIBE_STRUCT(Frame, (), (id, line_ids, template_, notes))

struct Storyboard {
  std::vector<Frame> frames;
};
BOOST_DESCRIBE_STRUCT(Storyboard, (), (frames))

struct Plan {
  VideoScript script;
  Storyboard storyboard;
};
BOOST_DESCRIBE_STRUCT(Plan, (), (script, storyboard))

/// One finding of the plan check, for the agent that repairs the plan and for the learner.
struct Problem {
  /// The chapter, line or frame as the plan writes its id, or "cut N"; none for the whole plan.
  std::optional<std::string> at;
  std::string message;
};
BOOST_DESCRIBE_STRUCT(Problem, (), (at, message))

}  // namespace reva::video::script
